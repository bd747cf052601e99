#include "widgets/splash.h"

Splash::Splash(const QPixmap& picture) : QSplashScreen(picture), m_picture(picture)
{
    setFixedSize(picture.deviceIndependentSize().toSize());
    setWindowOpacity(0.0);
    m_fade.setInterval(20);
    connect(&m_fade, &QTimer::timeout, this, [this] {
        const qreal next = qMin<qreal>(1.0, windowOpacity() + 0.08);
        setWindowOpacity(next);
        if (next >= 1.0)
            m_fade.stop();
    });
}

Splash::~Splash() = default;

void Splash::showEvent(QShowEvent* event)
{
    QSplashScreen::showEvent(event);
    m_fade.start();
}
