#pragma once

#include <QWidget>

// The library page's waiting state while its web view is not there yet: the library's loading
// notice (dark gradient, turning ring, title and a line of text), drawn natively so that it
// needs no web engine. It tells once, right after its first paint, that it has been seen.
class LibraryLoadingPage : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryLoadingPage(QWidget* parent = nullptr);

    bool wasPainted() const { return m_painted; }
    // The ring's angle in degrees; it turns once in 900 ms while the page is shown.
    int ringAngle() const { return m_angle; }

signals:
    // Emitted at the end of the first paint (connect queued to act after the frame is out).
    void firstPainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_timerId = 0;
    int m_angle = 0;
    bool m_painted = false;
};
