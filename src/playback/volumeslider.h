#pragma once

#include <QAbstractSlider>
#include <QPixmap>

// Horizontal slider drawn from pictures: a groove, a fill left of the handle (its picture given
// at construction) and the handle. A press jumps to the pointer; moves of less than two pixels
// from the last release are ignored; a double-click sets 76 % of the range. The value maps to
// the groove as value / maximum (the mixer's sliders start at 0).
class VolumeSlider : public QAbstractSlider
{
public:
    static constexpr int WidgetWidth = 92;
    static constexpr int WidgetHeight = 19;
    static constexpr int GrooveLength = 79;
    static constexpr int HandleWidth = 13;
    static constexpr int GrooveX = (WidgetWidth - GrooveLength) / 2;

    explicit VolumeSlider(const QString& fillImage);

    QSize sizeHint() const override;
    // Sets the value the pointer at widget x stands for.
    void setValueFromPosition(int x);
    // Left edge of the handle for the current value.
    int handleX() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lastReleaseX = 0;
    QPixmap m_fill;
};
