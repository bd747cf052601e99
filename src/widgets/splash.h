#pragma once

#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

// Start-up splash: sized to its picture, fading in from transparent.
class Splash : public QSplashScreen
{
    Q_OBJECT
public:
    explicit Splash(const QPixmap& picture);
    ~Splash() override;

    const QPixmap& picture() const { return m_picture; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPixmap m_picture;
    QTimer m_fade;
};
