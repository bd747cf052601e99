#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <QSplashScreen>

// Start-up picture: a window of the picture's size that fades in from transparent. Showing it
// returns only after the fade-in (about 26 steps of 5 ms, opacity 0, 10, ..., 250, 255).
class Splash : public QSplashScreen
{
    Q_OBJECT
public:
    explicit Splash(const QPixmap& picture);
    ~Splash() override;

    void setVisible(bool visible) override;

    const QPixmap& picture() const { return m_picture; }
    // 0 (transparent) to 255 (opaque).
    int opacity() const { return m_opacity; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QPixmap m_picture;
    int m_opacity = 0;
    QBasicTimer m_fade;
};
