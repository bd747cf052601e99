#pragma once

#include <QAbstractSlider>
#include <memory>

class ImageRotator;

// Knob drawn from two film strips (enabled and disabled), turned by dragging up and down: one
// pixel up raises the value by one; moves under two pixels are ignored. A double-click returns
// it to the centre of its range. Three quarters of a turn cover the range.
class RotarySlider : public QAbstractSlider
{
    Q_OBJECT
public:
    // An empty path stands for the tracks panel's pan strip.
    RotarySlider(const QString& enabledStrip, const QString& disabledStrip,
                 QWidget* parent = nullptr);
    ~RotarySlider() override;

    QSize sizeHint() const override;
    // The strip frame the next paint draws; -1 when the strip has none.
    int currentFrame() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const ImageRotator& rotator() const;
    float position() const;

    std::unique_ptr<ImageRotator> m_enabled;
    std::unique_ptr<ImageRotator> m_disabled;
    int m_lastY = 0;
};
