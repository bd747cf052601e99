/*
 * Paints the slices that scroll bars are put together from and adds them to an ImageSink under PNG
 * paths. ScrollBarImages::render chooses the name and size of each slice; arrow, handle and groove
 * draw it on a fresh canvas opened by paint. Groove and handle shading runs across the bar and
 * stays constant along it, so neighbouring slices join and middle ones can be stretched or
 * repeated. SkinPreview looks up slider slices by these paths, so renaming one that it uses makes
 * it throw.
 */
#include "scrollbarimages.h"

#include "imagesink.h"
#include "skinpalette.h"
#include "skinshapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <functional>

namespace {

// Both prefixes end in a slash, since render appends the bare slice name and ".png" directly.
const QString kSlider = QStringLiteral("slider/icons/kv6/slider/");
const QString kScrolls = QStringLiteral("style/icons/scrolls/");

enum class Dir
{
    Up,
    Down,
    Left,
    Right
};

// Runs body on a painter that SkinShapes::prepare has set up. The call happens before paint
// returns, so the lambdas passed in may capture their caller's arguments by reference.
QImage paint(int w, int h, const std::function<void(QPainter&)>& body)
{
    QImage image = SkinShapes::canvas(w, h);
    QPainter p(&image);
    SkinShapes::prepare(p);
    body(p);
    return image;
}

// The groove colour across the bar (horizontal gradient for a vertical bar).
QLinearGradient grooveGradient(bool vertical, int thickness)
{
    using namespace skinpalette;
    QLinearGradient g =
        vertical ? QLinearGradient(0, 0, thickness, 0) : QLinearGradient(0, 0, 0, thickness);
    g.setColorAt(0, deep);
    g.setColorAt(0.5, base);
    g.setColorAt(1, deep);
    return g;
}

// Builds a head twice as wide as it is long around the centre of box. For a box 6.72 wide centred
// on (8, 8), s is 3.36: an Up head has its tip at y 6.32 and its base at y 9.68, from x 4.64 to
// 11.36.
QPainterPath arrowHead(const QRectF& box, Dir dir)
{
    QPainterPath p;
    const QPointF c = box.center();
    const qreal s = box.width() / 2;
    switch (dir) {
    case Dir::Up:
        p.moveTo(c.x() - s, c.y() + s / 2);
        p.lineTo(c.x(), c.y() - s / 2);
        p.lineTo(c.x() + s, c.y() + s / 2);
        break;
    case Dir::Down:
        p.moveTo(c.x() - s, c.y() - s / 2);
        p.lineTo(c.x(), c.y() + s / 2);
        p.lineTo(c.x() + s, c.y() - s / 2);
        break;
    case Dir::Left:
        p.moveTo(c.x() + s / 2, c.y() - s);
        p.lineTo(c.x() - s / 2, c.y());
        p.lineTo(c.x() + s / 2, c.y() + s);
        break;
    case Dir::Right:
        p.moveTo(c.x() - s / 2, c.y() - s);
        p.lineTo(c.x() + s / 2, c.y());
        p.lineTo(c.x() - s / 2, c.y() + s);
        break;
    }
    p.closeSubpath();
    return p;
}

// An arrow button of the bar: the groove colour with a small filled arrow head.
QImage arrow(int w, int h, Dir dir, bool grooveBehind)
{
    using namespace skinpalette;
    const bool vertical = dir == Dir::Up || dir == Dir::Down;
    return paint(w, h, [&](QPainter& p) {
        p.fillRect(QRect(0, 0, w, h), grooveGradient(vertical, vertical ? w : h));
        if (grooveBehind) {
            const QRectF face(1, 1, w - 2, h - 2);
            SkinShapes::panel(p, face, 3, raisedLight, raised, outline);
        }
        // The shorter side sets the size, so the head also fits the low buttons: 16 by 16 gives
        // 6.72, 16 by 10 gives 4.2.
        const qreal side = qMin(w, h) * 0.42;
        const QRectF box(w / 2.0 - side / 2, h / 2.0 - side / 2, side, side);
        SkinShapes::fillWithShadow(p, arrowHead(box, dir), glyph);
    });
}

// Handle slices: a raised pill; for a vertical bar the slice spans the full width.
QImage handle(int w, int h, bool vertical, int cap) // cap: -1 start, 0 middle, 1 end
{
    using namespace skinpalette;
    return paint(w, h, [&](QPainter& p) {
        const int thick = vertical ? w : h;
        // The pill starts out 10 pixels too long at both ends, which keeps its round ends off the
        // canvas, so a middle slice shows just the two long edges. A vertical 16 by 5 slice gets a
        // pill from y -10 to 15 with radius 5.5; its curves end at -4.5 and begin again at 9.5,
        // both outside the slice.
        QRectF pill =
            vertical ? QRectF(2.5, -10, thick - 5, h + 20) : QRectF(-10, 2.5, w + 20, thick - 5);
        // A start slice pulls one end back into view; setTop and setLeft move a single edge and
        // keep the opposite one. The half-pixel position centres the outline on the first row or
        // column.
        if (cap < 0)
            vertical ? pill.setTop(0.5) : pill.setLeft(0.5);
        if (cap > 0)
            vertical ? pill.setBottom(h - 0.5) : pill.setRight(w - 0.5);
        QLinearGradient g =
            vertical ? QLinearGradient(0, 0, thick, 0) : QLinearGradient(0, 0, 0, thick);
        g.setColorAt(0, SkinShapes::mix(glyphDim, glyph, 0.35));
        g.setColorAt(1, SkinShapes::mix(glyphDim, raisedLight, 0.45));
        p.setBrush(g);
        p.setPen(QPen(outline, 1));
        p.drawRoundedRect(pill, (thick - 5) / 2.0, (thick - 5) / 2.0);
    });
}

QImage groove(int w, int h, bool vertical, int cap)
{
    using namespace skinpalette;
    return paint(w, h, [&](QPainter& p) {
        p.fillRect(QRect(0, 0, w, h), grooveGradient(vertical, vertical ? w : h));
        // A faint line where the groove meets the arrow buttons.
        if (cap < 0)
            p.fillRect(vertical ? QRect(0, 0, w, 1) : QRect(0, 0, 1, h),
                       SkinShapes::withAlpha(Qt::black, 140));
        // The end slice has its line in the last row or column, which is row 3 for the 16 by 4
        // vbg_bottom.
        if (cap > 0)
            p.fillRect(vertical ? QRect(0, h - 1, w, 1) : QRect(w - 1, 0, 1, h),
                       SkinShapes::withAlpha(Qt::black, 140));
    });
}

} // namespace

void ScrollBarImages::render(ImageSink& sink)
{
    using namespace skinpalette;
    auto slider = [&](const char* name, const QImage& image) {
        sink.add(kSlider + QLatin1String(name) + ".png", image);
    };
    slider("haut", arrow(16, 16, Dir::Up, true));
    slider("bas", arrow(16, 16, Dir::Down, true));
    slider("left", arrow(16, 16, Dir::Left, true));
    slider("right", arrow(16, 16, Dir::Right, true));
    slider("haut_small", arrow(16, 11, Dir::Up, true));
    slider("bas_small", arrow(16, 10, Dir::Down, true));
    slider("vpull_top", handle(16, 5, true, -1));
    slider("vpull_mid", handle(16, 5, true, 0));
    slider("vpull_bottom", handle(16, 5, true, 1));
    slider("hpull_left", handle(5, 16, false, -1));
    slider("hpull_mid", handle(5, 16, false, 0));
    slider("hpull_right", handle(5, 16, false, 1));
    slider("vbg_top", groove(16, 5, true, -1));
    slider("vbg_mid", groove(16, 5, true, 0));
    slider("vbg_bottom", groove(16, 4, true, 1));
    slider("hbg_left", groove(5, 16, false, -1));
    slider("hbg_mid", groove(5, 16, false, 0));
    slider("hbg_right", groove(4, 16, false, 1));

    // Style-sheet scroll bars of the tracks panel: repeated handle and groove tiles and the
    // arrow images of the line buttons.
    auto scroll = [&](const char* name, const QImage& image) {
        sink.add(kScrolls + QLatin1String(name) + ".png", image);
    };
    // Uses the colours of handle without its pill, outline or caps, so the tile is uniform along
    // the bar and repeats without a seam.
    scroll("scroll_v_handle", paint(12, 8, [](QPainter& p) {
               QLinearGradient g(0, 0, 12, 0);
               g.setColorAt(0, SkinShapes::mix(glyphDim, glyph, 0.35));
               g.setColorAt(1, SkinShapes::mix(glyphDim, raisedLight, 0.45));
               p.fillRect(QRect(0, 0, 12, 8), g);
           }));
    scroll("scroll_h_handle", paint(8, 12, [](QPainter& p) {
               QLinearGradient g(0, 0, 0, 12);
               g.setColorAt(0, SkinShapes::mix(glyphDim, glyph, 0.35));
               g.setColorAt(1, SkinShapes::mix(glyphDim, raisedLight, 0.45));
               p.fillRect(QRect(0, 0, 8, 12), g);
           }));
    // A cap of 0 leaves out the dark end line, which would otherwise show up once per repeat.
    scroll("scroll_bg_v", groove(16, 8, true, 0));
    scroll("scroll_bg_h", groove(8, 16, false, 0));
    scroll("scroll_arrow_up", arrow(16, 16, Dir::Up, false));
    scroll("scroll_arrow_down", arrow(16, 16, Dir::Down, false));
    scroll("scroll_arrow_left", arrow(16, 16, Dir::Left, false));
    scroll("scroll_arrow_right", arrow(16, 16, Dir::Right, false));
}
