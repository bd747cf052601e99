/*
 * Shows a picture and raises the window's opacity from a timer, while setVisible keeps events
 * running until the fade ends.
 */
#include "widgets/splash.h"

#include <QCoreApplication>
#include <QTimerEvent>

Splash::Splash(const QPixmap& picture) : QSplashScreen(picture), m_picture(picture)
{
    setFixedSize(picture.deviceIndependentSize().toSize());
    // Windows fade through the window opacity; the first frame is invisible.
    setWindowOpacity(0.0);
}

Splash::~Splash() = default;

void Splash::setVisible(bool visible)
{
    QSplashScreen::setVisible(visible);
    m_fade.start(5, this);
    // Sleeps until an event arrives; the timer's own events end the loop.
    while (m_opacity < 255 && m_fade.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Splash::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_fade.timerId()) {
        QSplashScreen::timerEvent(event);
        return;
    }
    m_opacity += 10;
    // The 26th step takes 250 to 260, which is cut to 255 as the timer stops.
    if (m_opacity > 254) {
        m_fade.stop();
        m_opacity = 255;
    }
    setWindowOpacity(m_opacity / 255.0);
    update();
}
