#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

// A small frameless spinner shown in the middle of its parent while a document loads. While it
// runs, the score core library knows it as the waiting widget (and repaints it during long
// work); it redraws itself every 50 ms. The rotation is shared by all spinners of the process.
class WaitingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WaitingWidget(QWidget* parent);
    ~WaitingWidget() override;

    // Shows the spinner centred on the parent and starts it; restarts a running one. The text is
    // not shown.
    void start(const QString& text);
    // Hides the spinner and tells the core library that nothing waits; nothing when stopped.
    void stop();
    bool isSpinning() const { return m_running; }

    // The shared rotation, in 1/16 degree; it grows by 150 after every paint.
    static int rotation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool m_running = false;
    int m_timerId = -1;
    QString m_text;
    QFont m_font;
};
