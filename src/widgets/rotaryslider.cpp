/*
 * Turns a slider value into a knob angle and has one of two rotators draw it. The enabled state
 * picks the rotator anew at each use, so size, frame and painting agree. Mouse input goes through
 * setSliderPosition, which leaves the value change and its signals to the base class.
 */
#include "widgets/rotaryslider.h"

#include "widgets/imagerotator.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QString& panStrip()
{
    static const QString path = QStringLiteral(":/icons/kv6/tracks/potard_pan.png");
    return path;
}

} // namespace

RotarySlider::RotarySlider(const QString& enabledStrip, const QString& disabledStrip,
                           QWidget* parent)
    : QAbstractSlider(parent),
      m_enabled(std::make_unique<ImageRotator>(enabledStrip.isEmpty() ? panStrip() : enabledStrip)),
      m_disabled(
          std::make_unique<ImageRotator>(disabledStrip.isEmpty() ? panStrip() : disabledStrip))
{
}

// Defined here because deleting the rotators needs their full type, which the header only
// declares.
RotarySlider::~RotarySlider() = default;

const ImageRotator& RotarySlider::rotator() const
{
    return isEnabled() ? *m_enabled : *m_disabled;
}

QSize RotarySlider::sizeHint() const
{
    const int side = rotator().frameSize();
    return {side, side};
}

float RotarySlider::position() const
{
    // The knobs start at 0: the minimum is not subtracted. An empty range shows the minimum.
    const int range = maximum() - minimum();
    const float t = range > 0 ? float(value()) / float(range) : 0.0f;
    // In a range of 0 to 100, 0 gives 0.125, 50 gives 0.5 and 100 gives 0.875.
    return 0.125f + 0.75f * t;
}

int RotarySlider::currentFrame() const
{
    return rotator().frameIndex(position(), true);
}

void RotarySlider::mousePressEvent(QMouseEvent* event)
{
    m_lastY = int(event->position().y());
    event->accept();
}

void RotarySlider::mouseMoveEvent(QMouseEvent* event)
{
    const int y = int(event->position().y());
    const int dy = y - m_lastY;
    // m_lastY is left alone here, so slow moves of one pixel add up until they count.
    if (qAbs(dy) < 2) {
        event->ignore();
        return;
    }
    m_lastY = y;
    // y grows downwards, so dy is subtracted: from 40, three pixels up gives 43.
    setSliderPosition(qBound(minimum(), value() - dy, maximum()));
    event->accept();
}

void RotarySlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void RotarySlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Half the range is cut to a whole number: 0 to 127 gives 63.
    setSliderPosition(minimum() + int(float(maximum() - minimum()) * 0.5f));
    event->accept();
}

void RotarySlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    rotator().draw(painter, position(), true);
}
