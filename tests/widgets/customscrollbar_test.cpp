/*
 * Checks a scroll bar drawn from skin pictures, mostly through its list of pieces, each naming a
 * picture, a source rectangle inside it and a target rectangle on the bar. The tests set range,
 * page step, value, edge flags and size, then compare the list with rectangles worked out by hand.
 * Five frame pieces come first (arrow, three groove parts, arrow), then two or three handle
 * pieces; a very short vertical bar has just two small arrows. The last test renders the widget
 * and compares the arrows' pixels with the skin's pictures.
 */
#include "widgets/customscrollbar.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using Image = CustomScrollBar::Image;
using Piece = CustomScrollBar::Piece;

// A rectangle from its first and last pixel, both inclusive.
QRect span(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Relies on the five frame pieces coming first in the list, so it must change together with that
// order.
QList<Piece> handlePieces(const CustomScrollBar& bar)
{
    return bar.pieces().mid(5);
}

// The handle offset counts from the end of the first arrow, and x0 is where the painting starts.
// The handle length is the computed one, which can be shorter than what is drawn.
struct HandleCase
{
    const char* name;
    int length; // of the bar
    int minimum, maximum, value, pageStep;
    bool leftEdge, rightEdge;
    int x0, handleLength, handleOffset;
};

// The horizontal bar: arrows and groove along the whole bar, the handle placed by value and
// page step.
TEST(CustomScrollBar, HorizontalPiecesAndHandle)
{
    // The room is the painted length less two 16-pixel arrows: 200 - 32 = 168. The page ratio is
    // the page step over range plus page step, so 100 / 200 gives a handle of 84, and half of the
    // remaining 84 gives the offset 42. Fractions are dropped: with the right flag alone, half of
    // 169 becomes 84.
    const HandleCase cases[] = {
        // room 168, page ratio 1/2, value ratio 1/2
        {"half page, half way", 200, 0, 100, 50, 100, false, false, 0, 84, 42},
        {"at the end", 200, 0, 100, 100, 100, false, false, 0, 84, 84},
        // room 170 with both edge flags, starting one pixel to the left
        {"both edge flags", 200, 0, 100, 0, 100, true, true, -1, 85, 0},
        {"right edge flag", 200, 0, 100, 0, 100, false, true, 0, 84, 0},
        // page ratio 10/1010: a handle of one pixel is drawn as two 5-pixel caps
        {"tiny handle", 200, 0, 1000, 500, 10, false, false, 0, 1, 83},
        {"handle of exactly 10", 52, 0, 1, 0, 1, false, false, 0, 10, 0},
        // maximum equal to minimum: both ratios 1, the handle fills the groove
        {"empty range", 200, 5, 5, 5, 10, false, false, 0, 168, 0},
        {"empty range, no page step", 200, 5, 5, 5, 0, false, false, 0, 168, 0},
    };
    for (const HandleCase& c : cases) {
        SCOPED_TRACE(c.name);
        CustomScrollBar bar(Qt::Horizontal);
        // The range is set before the value, so that a value such as 500 already lies inside it.
        bar.setRange(c.minimum, c.maximum);
        bar.setPageStep(c.pageStep);
        bar.setValue(c.value);
        bar.setLeftEdgeFlag(c.leftEdge);
        bar.setRightEdgeFlag(c.rightEdge);
        bar.resize(c.length, 16);

        // Either flag makes the painted bar one pixel longer than the widget, but only the left
        // one moves its start, to -1.
        const int w = c.length + (c.leftEdge ? 1 : 0) + (c.rightEdge ? 1 : 0);
        const int x0 = c.x0;
        const QList<Piece> pieces = bar.pieces();
        ASSERT_GE(pieces.size(), 7);
        const QList<Piece> frame{
            {Image::LeftArrow, span(0, 0, 15, 15), span(x0, 0, x0 + 15, 15)},
            {Image::HorizontalGrooveLeft, span(1, 0, 4, 15), span(x0 + 16, 0, x0 + 19, 15)},
            {Image::HorizontalGrooveMiddle, span(0, 0, 4, 15), span(x0 + 20, 0, x0 + w - 21, 15)},
            {Image::HorizontalGrooveRight, span(0, 0, 3, 15),
             span(x0 + w - 20, 0, x0 + w - 17, 15)},
            {Image::RightArrow, span(0, 0, 15, 15), span(x0 + w - 16, 0, x0 + w - 1, 15)},
        };
        EXPECT_EQ(pieces.mid(0, 5), frame);

        const int p = x0 + c.handleOffset;
        const int l = c.handleLength;
        QList<Piece> handle{
            {Image::HorizontalHandleLeft, span(0, 0, 4, 15), span(p + 16, 0, p + 20, 15)}};
        // The middle piece fills what the two 5-pixel caps leave: offset 42 and length 84 put it
        // at 63 to 136. At 10 or less there is nothing to fill, and the caps are drawn whole, so a
        // computed length of 1 still shows 10 pixels.
        if (l > 10) {
            handle.append({Image::HorizontalHandleMiddle, span(0, 0, 4, 15),
                           span(p + 21, 0, p + l + 10, 15)});
            handle.append({Image::HorizontalHandleRight, span(0, 0, 4, 15),
                           span(p + l + 11, 0, p + l + 15, 15)});
        } else {
            handle.append(
                {Image::HorizontalHandleRight, span(0, 0, 4, 15), span(p + 21, 0, p + 25, 15)});
        }
        EXPECT_EQ(handlePieces(bar), handle);
    }
}

TEST(CustomScrollBar, BottomEdgeFlagShortensTheHorizontalBarByARow)
{
    CustomScrollBar bar(Qt::Horizontal);
    bar.resize(100, 16);
    bar.setBottomEdgeFlag(true);
    for (const Piece& piece : bar.pieces()) {
        // Source and target lose the same row, so the pictures are cut and not squeezed.
        EXPECT_EQ(piece.target.bottom(), 14);
        EXPECT_EQ(piece.source.bottom(), 14);
    }
}

TEST(CustomScrollBar, VerticalPiecesAndHandleCapsAtTheirOwnSize)
{
    CustomScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setPageStep(100);
    bar.setValue(50);
    bar.setBottomEdgeFlag(true);
    bar.resize(16, 199); // painted 200 high: room 168, handle 84 at 42
    const QList<Piece> expected{
        {Image::UpArrow, span(0, 0, 15, 15), span(0, 0, 15, 15)},
        {Image::VerticalGrooveTop, span(0, 1, 15, 4), span(0, 16, 15, 19)},
        {Image::VerticalGrooveMiddle, span(0, 0, 15, 4), span(0, 20, 15, 179)},
        {Image::VerticalGrooveBottom, span(0, 0, 15, 3), span(0, 180, 15, 183)},
        {Image::DownArrow, span(0, 0, 15, 15), span(0, 184, 15, 199)},
        {Image::VerticalHandleTop, QRect(0, 0, 16, 5), QRect(0, 58, 16, 5)},
        {Image::VerticalHandleMiddle, QRect(0, 0, 16, 5), span(0, 63, 15, 136)},
        {Image::VerticalHandleBottom, QRect(0, 0, 16, 5), QRect(0, 137, 16, 5)},
    };
    EXPECT_EQ(bar.pieces(), expected);

    // One part in 1001 of the room of 168 is less than a pixel, so the caps touch, at rows 16 to
    // 20 and 21 to 25, without a middle piece.
    bar.setRange(0, 1000);
    bar.setPageStep(1);
    bar.setValue(0);
    EXPECT_EQ(
        bar.pieces().mid(5),
        (QList<Piece>{{Image::VerticalHandleTop, QRect(0, 0, 16, 5), QRect(0, 16, 16, 5)},
                      {Image::VerticalHandleBottom, QRect(0, 0, 16, 5), QRect(0, 21, 16, 5)}}));
}

TEST(CustomScrollBar, ShortVerticalBarShowsOnlyTheSmallArrows)
{
    CustomScrollBar bar(Qt::Vertical);
    bar.setBottomEdgeFlag(true); // the height is taken before the flag
    // The 21 rows are shared as 11 for the up arrow and 10 for the down arrow. One row more brings
    // back the five frame pieces and the two handle caps.
    bar.resize(16, 21);
    EXPECT_EQ(bar.pieces(),
              (QList<Piece>{{Image::SmallUpArrow, span(0, 0, 15, 10), span(0, 0, 15, 10)},
                            {Image::SmallDownArrow, span(0, 0, 15, 9), span(0, 11, 15, 20)}}));
    bar.resize(16, 22);
    ASSERT_EQ(bar.pieces().size(), 7);
    EXPECT_EQ(bar.pieces().first().image, Image::UpArrow);
}

// The painting draws the skin's pictures where the pieces say.
TEST(CustomScrollBar, PaintsTheSkinImages)
{
    CustomScrollBar bar(Qt::Vertical);
    bar.resize(16, 120);
    bar.setRange(0, 100);
    bar.setPageStep(10);
    QImage painted(bar.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    bar.render(&painted);
    const QImage up(QStringLiteral(":/slider/icons/kv6/slider/haut.png"));
    const QImage down(QStringLiteral(":/slider/icons/kv6/slider/bas.png"));
    ASSERT_FALSE(up.isNull());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The skin picture is converted to the painted format first, so that both sides have
            // gone through the same premultiplied rounding and can be compared exactly.
            ASSERT_EQ(painted.pixel(x, y), up.convertToFormat(painted.format()).pixel(x, y));
            ASSERT_EQ(painted.pixel(x, 104 + y),
                      down.convertToFormat(painted.format()).pixel(x, y));
        }
    }
    EXPECT_EQ(bar.sizeHint().width(), 16);
}

} // namespace
