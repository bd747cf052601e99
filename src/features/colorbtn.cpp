/*
 * Paints small checkable colour swatches and converts between hexadecimal text and QColor. Enter
 * and leave events keep the hover flag, which together with the checked state decides the outline.
 * Both button classes draw through paintSwatch(), and the custom one adds its text on top.
 */
#include "features/colorbtn.h"

#include <QPainter>

#include <cstdlib>

namespace {

// The picture is loaded on the first call and then shared. A QPixmap needs the GUI application to
// exist, which a global object could not count on.
const QPixmap& swatchPicture()
{
    static const QPixmap picture(QStringLiteral(":/icons/kv6/tracks/barsbag_bar_right.png"));
    return picture;
}

} // namespace

ColorBtn::ColorBtn(const QByteArray& colourText, QWidget* parent)
    : QPushButton(parent), m_colourText(colourText)
{
    setCheckable(true);
    setAutoExclusive(true);
    setFlat(true);
}

void ColorBtn::setColourText(const QByteArray& text)
{
    m_colourText = text;
    update();
}

QColor ColorBtn::colourOf(const QByteArray& text)
{
    // "FF8000" is read as 0xFF8000 and split into 255, 128 and 0. Reading stops at the first
    // character that is not a hexadecimal digit, so empty text or a leading "#" gives black.
    const long value = std::strtol(text.constData(), nullptr, 16);
    return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

QByteArray ColorBtn::textOf(const QColor& colour)
{
    // The digits come out in lower case, "ff8000", and alpha is dropped. Compare colours, not
    // texts, where the case may differ.
    return QString::asprintf("%02x%02x%02x", colour.red(), colour.green(), colour.blue())
        .toLatin1();
}

QSize ColorBtn::sizeHint() const
{
    return {24, 19};
}

void ColorBtn::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void ColorBtn::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void ColorBtn::paintSwatch(QPainter& painter) const
{
    // With a hint of 24 by 19, the swatch runs from (2, 2) to (21, 16), which is 20 by 15 pixels.
    // The picture's 22 by 17 source area is scaled down into it.
    const QSize size = sizeHint();
    // Both corners inclusive.
    const QRect swatch(QPoint(2, 2), QPoint(size.width() - 3, size.height() - 3));
    painter.fillRect(swatch, colour());
    painter.drawPixmap(swatch, swatchPicture(),
                       QRect(QPoint(1, 1), QPoint(size.width() - 2, size.height() - 2)));
    if (isChecked() || m_hovered) {
        // Checked takes precedence over hovered and gets the darker grey.
        painter.setPen(QColor(isChecked() ? 0x707070 : 0xA0A0A0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(0, 0), QPoint(size.width() - 2, size.height() - 2)));
    }
}

void ColorBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSwatch(painter);
}

CustomColorBtn::CustomColorBtn(QWidget* parent) : ColorBtn(QByteArray("FFFFFF"), parent)
{
    setText(QStringLiteral("..."));
}

void CustomColorBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSwatch(painter);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), sizeHint()), Qt::AlignCenter, text());
}
