#include "widgets/customtoolbutton.h"

#include <QPainter>
#include <QStyleOptionToolButton>

CustomToolButton::CustomToolButton(QWidget* parent) : QToolButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setAutoRaise(true);
}

void CustomToolButton::setDefaultPixmap(const QPixmap& pixmap)
{
    m_default = pixmap;
    updateGeometry();
    update();
}

void CustomToolButton::setOverPixmap(const QPixmap& pixmap)
{
    m_over = pixmap;
    update();
}

void CustomToolButton::setClickedPixmap(const QPixmap& pixmap)
{
    m_clicked = pixmap;
    update();
}

QSize CustomToolButton::sizeHint() const
{
    if (!m_default.isNull())
        return m_default.deviceIndependentSize().toSize();
    return QToolButton::sizeHint();
}

const QPixmap& CustomToolButton::currentPixmap() const
{
    if ((isDown() || isChecked()) && !m_clicked.isNull())
        return m_clicked;
    if (isPointerOver() && !m_over.isNull())
        return m_over;
    return m_default;
}

void CustomToolButton::paintEvent(QPaintEvent* event)
{
    const QPixmap& pixmap = currentPixmap();
    if (pixmap.isNull()) {
        QToolButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QSize size = pixmap.deviceIndependentSize().toSize();
    const QPoint topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.drawPixmap(topLeft, pixmap);
}
