/*
 * Maps between pointer positions, slider values and pictures. Presses and moves turn the pointer's
 * x into a value, and painting turns the value back into the handle's left edge, which is also the
 * width of the fill.
 */
#include "playback/volumeslider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

const QPixmap& groove()
{
    // Loaded on first use, since a QPixmap needs the running GUI application, which does not exist
    // yet while globals are constructed.
    static const QPixmap image(QStringLiteral(":/icons/kv6/tracks/slider_bg.png"));
    return image;
}

const QPixmap& handle()
{
    static const QPixmap image(QStringLiteral(":/icons/kv6/tracks/slider_handle.png"));
    return image;
}

} // namespace

VolumeSlider::VolumeSlider(const QString& fillImage) : m_fill(fillImage)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize VolumeSlider::sizeHint() const
{
    return {WidgetWidth, WidgetHeight};
}

void VolumeSlider::setValueFromPosition(int x)
{
    // With a maximum of 100 and GrooveX 6, x = 45 gives 39 / 79 of 100, cut to 49. Positions
    // beyond the groove's ends are clamped below.
    const int v = int(float(maximum()) * (float(x - GrooveX) / float(GrooveLength)));
    const int clamped = qBound(minimum(), v, maximum());
    if (clamped != value())
        setSliderPosition(clamped);
}

int VolumeSlider::handleX() const
{
    const float fraction = maximum() != 0 ? float(value()) / float(maximum()) : 0.0f;
    // Centres the handle on the value: 50 of 100 gives 39.5 - 6, cut to 33, plus GrooveX = 39. A
    // maximum of 0 counts as fraction 0.
    return int(fraction * float(GrooveLength) - float(HandleWidth / 2)) + GrooveX;
}

void VolumeSlider::mousePressEvent(QMouseEvent* event)
{
    setValueFromPosition(int(event->position().x()));
    event->accept();
    update();
}

void VolumeSlider::mouseMoveEvent(QMouseEvent* event)
{
    const int x = int(event->position().x());
    // After a release at x = 40, moves at 39 to 41 leave the value alone and 42 is taken.
    if (qAbs(x - m_lastReleaseX) < 2) {
        event->ignore();
        return;
    }
    setValueFromPosition(x);
    event->accept();
    update();
}

void VolumeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    update();
    m_lastReleaseX = int(event->position().x());
}

void VolumeSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    setSliderPosition(minimum() + int(float(maximum() - minimum()) * 0.76f));
    event->accept();
}

void VolumeSlider::wheelEvent(QWheelEvent* event)
{
    QAbstractSlider::wheelEvent(event);
    // The base class leaves the event ignored when the value cannot move further; accepting it
    // here keeps a parent from scrolling at the slider's ends.
    event->accept();
}

void VolumeSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.45);
    painter.drawPixmap(GrooveX, 6, groove());
    const int x = handleX();
    // At value 0 of a slider starting at 0, x is 0. QPainter takes a source width of 0 as the
    // whole picture, so without this test the full fill would appear.
    if (x > 0)
        painter.drawPixmap(GrooveX, 6, m_fill, 0, 0, x, 6);
    painter.drawPixmap(x, 0, handle());
}
