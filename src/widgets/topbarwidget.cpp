/*
 * Paints a horizontal bar from three pixmaps, stretching only the middle one to the widget's
 * width.
 */
#include "widgets/topbarwidget.h"

#include <QPainter>

TopBarWidget::TopBarWidget(QWidget* parent)
    : QWidget(parent), m_left(QStringLiteral(":/top/icons/kv6/top/bg_top_left.png")),
      m_middle(QStringLiteral(":/top/icons/kv6/top/bg_top_mid.png")),
      m_right(QStringLiteral(":/top/icons/kv6/top/bg_top_right.png"))
{
}

void TopBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    painter.drawPixmap(0, 0, m_left);
    // Both corners are inclusive: at width 100 the middle covers columns 5 to 94 and the right cap
    // starts at 95.
    painter.drawPixmap(QRect(QPoint(5, 0), QPoint(w - 6, 32)), m_middle);
    painter.drawPixmap(w - 5, 0, m_right);
}
