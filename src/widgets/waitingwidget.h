#pragma once

#include <QTimer>
#include <QWidget>

// Spinner overlay shown centred on its parent while a document loads.
class WaitingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WaitingWidget(QWidget* parent);

    // Shows and animates the spinner; the text is not shown.
    void start(const QString& text);
    void stop();
    bool isSpinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void centreOnParent();

    QTimer m_timer;
    int m_step = 0;
};
