#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

// A small frameless spinner shown in the middle of its parent while a document loads; it redraws
// itself every 50 ms. It reports starting and stopping (runningChanged) so that its owner can
// make it the score core library's waiting widget, repainted during long work. The rotation is
// shared by all spinners of the process.
class WaitingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WaitingWidget(QWidget* parent);
    ~WaitingWidget() override;

    // Shows the spinner centred on the parent and starts it; restarts a running one. The text is
    // not shown.
    void start(const QString& text);
    // Hides the spinner; nothing when stopped.
    void stop();
    bool isSpinning() const { return m_running; }

    // The shared rotation, in 1/16 degree; it grows by 150 after every paint.
    static int rotation();

signals:
    // True right before the spinner shows, false when it stops (also when it is destroyed).
    void runningChanged(bool running);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool m_running = false;
    int m_timerId = -1;
    QString m_text;
    QFont m_font;
};
