#pragma once

#include <QWidget>

class QHBoxLayout;

// The status bar of the main frame. Items are added from the left; a stretch keeps them packed.
class CustomStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit CustomStatusBar(QWidget* parent = nullptr);

    void addItem(QWidget* item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout;
};
