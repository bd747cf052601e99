#pragma once

#include <QPixmap>
#include <QWidget>

// The strip at the top of the window, under the document tabs: a left cap, a stretched middle
// and a right cap.
class TopBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TopBarWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_left;
    QPixmap m_middle;
    QPixmap m_right;
};
