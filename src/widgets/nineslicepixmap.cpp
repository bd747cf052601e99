/*
 * Builds the scaled picture cell by cell on a transparent pixmap: the four corners first, then the
 * centre and the four edges, which go through one stretch helper.
 */
#include "widgets/nineslicepixmap.h"

#include <QPainter>

namespace {

// A rectangle from its first and last pixel, both inclusive.
QRect span(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QPixmap buildNineSlicePixmap(const QPixmap& source, int corner, const QRect& target)
{
    const int W = target.width();
    const int H = target.height();
    const int w = source.width();
    const int h = source.height();
    const int c = corner;
    QPixmap result(target.size());
    result.fill(Qt::transparent);
    // A null source or an empty target ends here, before a painter is opened on the result.
    if (result.isNull() || source.isNull())
        return result;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (c > 0) {
        painter.drawPixmap(QPoint(0, 0), source, QRect(0, 0, c, c));
        painter.drawPixmap(QPoint(W - c, 0), source, QRect(w - c, 0, c, c));
        painter.drawPixmap(QPoint(W - c, H - c), source, QRect(w - c, h - c, c, c));
        painter.drawPixmap(QPoint(0, H - c), source, QRect(0, h - c, c, c));
    }
    const auto stretch = [&](const QRect& to, const QRect& from) {
        // Skips a cell with no area: a target 20 wide with corner 10 gives a centre from 10 to 9.
        if (to.isValid() && from.isValid())
            painter.drawPixmap(to, source, from);
    };
    // With corner 0 the centre spans the whole picture, so this call does all the work.
    stretch(span(c, c, W - c - 1, H - c - 1), span(c, c, w - c - 1, h - c - 1));
    if (c > 0) {
        stretch(span(c, 0, W - c - 1, c - 1), span(c, 0, w - c - 1, c - 1));
        stretch(span(c, H - c, W - c - 1, H - 1), span(c, h - c, w - c - 1, h - 1));
        stretch(span(0, c, c - 1, H - c - 1), span(0, c, c - 1, h - c - 1));
        stretch(span(W - c, c, W - 1, H - c - 1), span(w - c, c, w - 1, h - c - 1));
    }
    return result;
}
