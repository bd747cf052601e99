/*
 * Draws both ends at their own size and stretches the middle sideways only.
 */
#include "playback/threeslicepixmap.h"

#include <QPainter>

QPixmap threeSlicePixmap(QSize size, const QPixmap& left, const QPixmap& middle,
                         const QPixmap& right)
{
    QPixmap strip(size);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    const int w = size.width();
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(w - right.width(), 0, right);
    // Both corners are inclusive: width 100, left 10 and right 20 give x 10 to 79.
    painter.drawPixmap(
        QRect(QPoint(left.width(), 0), QPoint(w - right.width() - 1, middle.height() - 1)), middle);
    return strip;
}
