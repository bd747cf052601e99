/*
 * Paints a scroll bar as a list of image pieces computed afresh for each paint from the widget
 * size, the edge flags and the scroll values. Arrows and groove come first and the handle last, so
 * that it lies on top. Both orientations share the handle calculation, and a very short vertical
 * bar is reduced to two small arrows.
 */
#include "widgets/customscrollbar.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kThickness = 16;

const QString& folder()
{
    static const QString path = QStringLiteral(":/slider/icons/kv6/slider/");
    return path;
}

// The sixteen images of every bar, in the order of CustomScrollBar::Image, loaded once per
// process.
const QList<QPixmap>& sharedImages()
{
    // The position in this list is the enum value that image() looks up, so the names and the enum
    // must be reordered together.
    static const QList<QPixmap> images = [] {
        QList<QPixmap> list;
        for (const char* name :
             {"haut.png", "right.png", "bas.png", "left.png", "vpull_top.png", "vpull_mid.png",
              "vpull_bottom.png", "vbg_top.png", "vbg_mid.png", "vbg_bottom.png", "hpull_left.png",
              "hpull_mid.png", "hpull_right.png", "hbg_left.png", "hbg_mid.png", "hbg_right.png"})
            list.append(QPixmap(folder() + QLatin1String(name)));
        return list;
    }();
    return images;
}

const QPixmap& smallArrow(CustomScrollBar::Image which)
{
    // Kept apart from the sixteen shared images; both load on the first call, whichever is asked
    // for.
    static const QPixmap up(folder() + QStringLiteral("haut_small.png"));
    static const QPixmap down(folder() + QStringLiteral("bas_small.png"));
    return which == CustomScrollBar::SmallUpArrow ? up : down;
}

// A rectangle from its first and last pixel, both inclusive.
QRect span(int left, int top, int right, int bottom)
{
    // The corner form of QRect counts both ends: 0 to 15 is 16 pixels.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

CustomScrollBar::CustomScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), m_images(sharedImages())
{
}

void CustomScrollBar::setLeftEdgeFlag(bool on)
{
    m_leftEdge = on;
}

void CustomScrollBar::setRightEdgeFlag(bool on)
{
    m_rightEdge = on;
}

void CustomScrollBar::setBottomEdgeFlag(bool on)
{
    m_bottomEdge = on;
}

QSize CustomScrollBar::sizeHint() const
{
    QSize size = QScrollBar::sizeHint();
    if (orientation() == Qt::Vertical)
        size.setWidth(kThickness);
    else
        size.setHeight(kThickness);
    return size;
}

const QPixmap& CustomScrollBar::image(Image which) const
{
    // The small arrows have the enum values 16 and 17, past the end of the sixteen-image list.
    if (which == SmallUpArrow || which == SmallDownArrow)
        return smallArrow(which);
    return m_images.at(which);
}

QList<CustomScrollBar::Piece> CustomScrollBar::pieces() const
{
    return orientation() == Qt::Horizontal ? horizontalPieces() : verticalPieces();
}

namespace {

struct Handle
{
    int length;
    int offset;
};

// Handle length and offset along a track of `room` pixels. The value ratio does not subtract the
// minimum.
Handle handleOf(int room, int minimum, int maximum, int value, int pageStep)
{
    // With room 168, minimum 0, maximum 100, value 50 and page step 100, the page ratio is
    // 100/200, so the length is 84 and the offset is half of the remaining 84, which is 42.
    const int range = maximum - minimum;
    // An empty range avoids the division by zero; the length then equals the room and the offset
    // is 0, so the handle fills the track.
    const float valueRatio = range >= 1 ? float(value) / float(range) : 1.0f;
    const int total = range + pageStep;
    const float pageRatio = total >= 1 ? float(pageStep) / float(total) : 1.0f;
    const int length = int(float(room) * pageRatio);
    const int offset = int(float(room - length) * valueRatio);
    return {length, offset};
}

} // namespace

QList<CustomScrollBar::Piece> CustomScrollBar::horizontalPieces() const
{
    // Each side flag adds one pixel that falls outside the widget. With both set on a width of
    // 200, w is 202 and the pieces run from -1 to 200.
    const int w = width() + (m_rightEdge ? 1 : 0) + (m_leftEdge ? 1 : 0);
    const int x0 = m_leftEdge ? -1 : 0;
    // The bottom flag shortens source and target alike, so the last row is left out instead of the
    // image being squeezed.
    const int b = height() - (m_bottomEdge ? 2 : 1);
    auto piece = [b](Image image, int sourceLeft, int sourceRight, int left, int right) {
        return Piece{image, span(sourceLeft, 0, sourceRight, b), span(left, 0, right, b)};
    };
    // The pieces meet without gaps: for w 200 and x0 0 they cover 0-15, 16-19, 20-179, 180-183 and
    // 184-199.
    QList<Piece> list{
        piece(LeftArrow, 0, 15, x0, x0 + 15),
        piece(HorizontalGrooveLeft, 1, 4, x0 + 16, x0 + 19),
        piece(HorizontalGrooveMiddle, 0, 4, x0 + 20, x0 + w - 21),
        piece(HorizontalGrooveRight, 0, 3, x0 + w - 20, x0 + w - 17),
        piece(RightArrow, 0, 15, x0 + w - 16, x0 + w - 1),
    };
    // The two arrows of 16 pixels are not part of the track.
    const Handle handle = handleOf(w - 32, minimum(), maximum(), value(), pageStep());
    const int p = x0 + handle.offset;
    list.append(piece(HorizontalHandleLeft, 0, 4, p + 16, p + 20));
    // The two caps take 5 pixels each. At length 40 the middle covers p+21 to p+50 and the right
    // cap p+51 to p+55, 40 pixels in all; at 10 or less the caps simply touch.
    if (handle.length > 10) {
        list.append(piece(HorizontalHandleMiddle, 0, 4, p + 21, p + handle.length + 10));
        list.append(
            piece(HorizontalHandleRight, 0, 4, p + handle.length + 11, p + handle.length + 15));
    } else {
        list.append(piece(HorizontalHandleRight, 0, 4, p + 21, p + 25));
    }
    return list;
}

QList<CustomScrollBar::Piece> CustomScrollBar::verticalPieces() const
{
    const int r = width() - 1;
    // Two full arrows do not fit here, so the small ones fill rows 0-10 and 11-20, with no groove
    // or handle.
    if (height() <= 21) {
        return {Piece{SmallUpArrow, span(0, 0, r, 10), span(0, 0, r, 10)},
                Piece{SmallDownArrow, span(0, 0, r, 9), span(0, 11, r, 20)}};
    }
    // Only the bottom flag matters for a vertical bar; it pushes the last row just below the
    // widget.
    const int h = height() + (m_bottomEdge ? 1 : 0);
    auto piece = [r](Image image, int sourceTop, int sourceBottom, int top, int bottom) {
        return Piece{image, span(0, sourceTop, r, sourceBottom), span(0, top, r, bottom)};
    };
    // Handle caps are drawn at their own size.
    auto unscaled = [this](Image which, int top) {
        const QRect whole(QPoint(0, 0), image(which).size());
        return Piece{which, whole, whole.translated(0, top)};
    };
    QList<Piece> list{
        piece(UpArrow, 0, 15, 0, 15),
        piece(VerticalGrooveTop, 1, 4, 16, 19),
        piece(VerticalGrooveMiddle, 0, 4, 20, h - 21),
        piece(VerticalGrooveBottom, 0, 3, h - 20, h - 17),
        piece(DownArrow, 0, 15, h - 16, h - 1),
    };
    const Handle handle = handleOf(h - 32, minimum(), maximum(), value(), pageStep());
    const int p = handle.offset;
    list.append(unscaled(VerticalHandleTop, p + 16));
    if (handle.length > 10) {
        // Stretched along its length only, over a fixed 16 columns.
        list.append(Piece{VerticalHandleMiddle,
                          QRect(QPoint(0, 0), image(VerticalHandleMiddle).size()),
                          span(0, p + 21, 15, p + handle.length + 10)});
        list.append(unscaled(VerticalHandleBottom, p + handle.length + 11));
    } else {
        list.append(unscaled(VerticalHandleBottom, p + 21));
    }
    return list;
}

void CustomScrollBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const Piece& piece : pieces())
        painter.drawPixmap(piece.target, image(piece.image), piece.source);
}
