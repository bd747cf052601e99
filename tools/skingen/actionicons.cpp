/*
 * Draws toolbar and menu icons in code and hands each one to an ImageSink under its path. render()
 * pairs each path with a lambda that draws the picture, and icon() runs that lambda with a
 * prepared painter on a fresh canvas. Outlined shapes are built as paths and go through solid(),
 * while fine details are drawn directly with a pen and brush the lambda sets. Later shapes cover
 * earlier ones, so the order of the calls in a lambda is part of the picture.
 */
#include "actionicons.h"

#include "imagesink.h"
#include "skinpalette.h"
#include "skinshapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QtMath>
#include <functional>

namespace {

constexpr int kSize = 32;
using Body = std::function<void(QPainter&)>;

// The size changes the scale only, never the coordinates in the body: at 28 pixels the scale is
// 0.875, so the grid's centre 16 lands on 14, and line widths shrink alike.
QImage icon(int size, const Body& body)
{
    QImage image = SkinShapes::canvas(size, size);
    QPainter p(&image);
    SkinShapes::prepare(p);
    p.scale(size / 32.0, size / 32.0); // every icon is drawn on a 32-unit grid
    body(p);
    return image;
}

// Fills a shape with a colour and a dark outline (the common icon look).
void solid(QPainter& p, const QPainterPath& path, const QColor& colour)
{
    using namespace skinpalette;
    // Saved and restored so that the caller's pen and brush survive the call; a lambda may set
    // them once and still call solid() in between.
    p.save();
    // The gradient spans the shape's own bounds, so a small shape and a large one both run from
    // the lightened colour at the top to the full colour at the bottom.
    QLinearGradient g(path.boundingRect().topLeft(), path.boundingRect().bottomLeft());
    g.setColorAt(0, SkinShapes::mix(colour, Qt::white, 0.25));
    g.setColorAt(1, colour);
    p.setBrush(g);
    // The pen is centred on the edge and adds 0.75 units outside the path: a shape starting at 2.5
    // is inked from 1.75. Shapes near the border of the grid need that room.
    p.setPen(QPen(outline, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

// Only builds the path, so that callers can unite it with others before solid() outlines the
// result.
QPainterPath rect(qreal x, qreal y, qreal w, qreal h, qreal r = 1.5)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}

// A sheet of paper with a folded corner and a few staff lines.
void page(QPainter& p, const QRectF& r, bool staves = true)
{
    using namespace skinpalette;
    QPainterPath sheet;
    // The top right corner is cut off by 28 % of the width: 5.04 units on a sheet 18 wide.
    const qreal fold = r.width() * 0.28;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    solid(p, sheet, paper);
    if (!staves)
        return;
    p.save();
    p.setPen(QPen(lineLight, 1));
    // The lines start below the cut corner and stop short of the bottom edge. On a sheet from 3 to
    // 29 that is 18 wide, they lie at 10.04, 14.04, 18.04, 22.04 and 26.04.
    for (qreal y = r.top() + fold + 2; y < r.bottom() - 2; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    p.restore();
}

QPainterPath arrow(const QPointF& from, const QPointF& to, qreal width)
{
    QPainterPath shaft;
    shaft.moveTo(from);
    shaft.lineTo(to);
    QPainterPath result = SkinShapes::strokeOf(shaft, width);
    // The unit vector along the arrow; the two points must differ, or this divides by zero.
    const QPointF d = (to - from) / qSqrt(QPointF::dotProduct(to - from, to - from));
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    // The head is sized by the shaft's width and its tip passes the given end point. From (15, 16)
    // to (26, 16) with width 3.2, the tip is at x 29.84 and the base at 21.52, reaching 5.12 to
    // each side.
    head.moveTo(to + d * width * 1.2);
    head.lineTo(to - d * width * 1.4 + n * width * 1.6);
    head.lineTo(to - d * width * 1.4 - n * width * 1.6);
    head.closeSubpath();
    // United into one path, so that no outline is drawn where the shaft enters the head.
    return result.united(head);
}

// Transport-like glyph icons: triangles and bars.
QPainterPath tri(const QRectF& r, bool right)
{
    return SkinShapes::triangle(r, right);
}

void gear(QPainter& p, const QPointF& c, qreal r, const QColor& colour)
{
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        // The tooth is built upright about the origin, from 0.68 r to 1.18 r out. It starts inside
        // the body's radius of 0.85 r, so that the union leaves no gap.
        tooth.addRoundedRect(QRectF(-r * 0.2, -r * 1.18, r * 0.4, r * 0.5), 1, 1);
        QTransform t;
        // The transform applies the last call first: the tooth turns about the origin and is then
        // moved to the centre. The other order would swing it about the canvas corner.
        t.translate(c.x(), c.y());
        t.rotate(i * 45);
        teeth = teeth.united(t.map(tooth));
    }
    QPainterPath body;
    body.addEllipse(c, r * 0.85, r * 0.85);
    QPainterPath hole;
    hole.addEllipse(c, r * 0.35, r * 0.35);
    // The hole is taken out after the union, so that what lies behind the gear shows through it.
    solid(p, teeth.united(body).subtracted(hole), colour);
}

void letterBadge(QPainter& p, const QString& letter, const QColor& colour)
{
    QPainterPath circle;
    circle.addEllipse(QPointF(16, 16), 13, 13);
    solid(p, circle, colour);
    // The text box is the square around the circle, 16 - 13 = 3 to 29, which centres the letter in
    // it.
    SkinShapes::drawText(p, QRectF(3, 3, 26, 26), Qt::AlignCenter, letter, 19, true, Qt::white);
}

} // namespace

void ActionIcons::render(ImageSink& sink)
{
    using namespace skinpalette;
    // The picture is drawn and handed over within the call, so sink gets the icons in the order
    // written below.
    auto add = [&](const QString& path, const Body& body, int size = kSize) {
        sink.add(path, icon(size, body));
    };

    add("icons/Help_About.png", [](QPainter& p) {
        solid(p, rect(3, 3, 26, 26, 6), accent);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(SkinShapes::musicNote(QRectF(8.5, 7.5, 15, 17)));
    });
    add("icons/File_Exit.png", [](QPainter& p) {
        solid(p, rect(5, 3, 15, 26, 1.5), wood.lighter(150));
        p.setBrush(deep);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(17, 16), 1.3, 1.3);
        solid(p, arrow(QPointF(15, 16), QPointF(26, 16), 3.2), danger);
    });
    add("icons/View_PageMode.png", [](QPainter& p) { page(p, QRectF(7, 3, 18, 26)); });
    add("icons/View_PageModeTwoByCol.png", [](QPainter& p) {
        // The sheets span 2.5 to 15.5 and 16.5 to 29.5, mirrored about the centre line at 16.
        page(p, QRectF(2.5, 5, 13, 22));
        page(p, QRectF(16.5, 5, 13, 22));
    });
    add("icons/View_ParchmentMode.png", [](QPainter& p) {
        // One long sheet rolled at both ends.
        solid(p, rect(6, 5, 20, 22, 0.5), paper);
        // The two rolls come after the sheet, which runs from 5 to 27, so that they cover its
        // ends.
        solid(p, rect(4, 2.5, 24, 4, 2), wood.lighter(170));
        solid(p, rect(4, 25.5, 24, 4, 2), wood.lighter(170));
        p.setPen(QPen(lineLight, 1));
        for (int y = 10; y < 25; y += 3)
            p.drawLine(QPointF(9, y), QPointF(23, y));
    });
    add("icons/View_VerticalScrollingMode.png", [](QPainter& p) {
        page(p, QRectF(3, 3, 17, 26));
        // The shafts overlap between 15 and 17, so the two arrows read as one with a head at each
        // end.
        solid(p, arrow(QPointF(26, 17), QPointF(26, 6), 2.4), accent);
        solid(p, arrow(QPointF(26, 15), QPointF(26, 26), 2.4), accent);
    });
    add("icons/View_HorizontalScrollingMode.png", [](QPainter& p) {
        solid(p, rect(2.5, 4, 27, 15, 1), paper);
        p.setPen(QPen(lineLight, 1));
        for (int y = 7; y < 18; y += 3)
            p.drawLine(QPointF(5, y), QPointF(27, y));
        p.setPen(Qt::NoPen);
        solid(p, arrow(QPointF(17, 25), QPointF(5, 25), 2.4), accent);
        solid(p, arrow(QPointF(15, 25), QPointF(27, 25), 2.4), accent);
    });
    add("icons/View_MultitrackView.png", [](QPainter& p) {
        const QColor colours[] = {accent, solo, mute};
        // Each bar starts two units further right and is two units shorter, so all three end at
        // 28.
        for (int i = 0; i < 3; ++i)
            solid(p, rect(4 + i * 2, 5 + i * 8, 24 - i * 2, 6, 2), colours[i]);
    });
    // Transport commands of the menus.
    add("icons/ui/stop.png", [](QPainter& p) { solid(p, rect(8, 8, 16, 16, 2.5), glyph); });
    add("icons/ui/rw.png", [](QPainter& p) {
        // The triangles' boxes share the unit from 15 to 16, and their union is filled with one
        // gradient. The fast forward icon below is the mirror image about 16.
        solid(p, tri(QRectF(3, 8, 13, 16), false).united(tri(QRectF(15, 8, 13, 16), false)), glyph);
    });
    add("icons/ui/ffw.png", [](QPainter& p) {
        solid(p, tri(QRectF(4, 8, 13, 16), true).united(tri(QRectF(16, 8, 13, 16), true)), glyph);
    });
    add("icons/ui/retour.png", [](QPainter& p) {
        // Bar and triangle stay half a unit apart; the 1.5-unit outline fills that gap.
        solid(p, rect(6, 8, 4, 16, 1).united(tri(QRectF(10.5, 8, 15, 16), false)), glyph);
    });
    add("icons/ui/suivant.png", [](QPainter& p) {
        solid(p, tri(QRectF(6, 8, 15, 16), true).united(rect(22, 8, 4, 16, 1)), glyph);
    });
    add("actions/icons/kv6/actions/Note_Chord.png", [](QPainter& p) {
        // A chord diagram: nut, strings, frets and three fingered dots.
        solid(p, rect(5, 4, 22, 24, 1.5), paper);
        p.setPen(QPen(ink, 2.2));
        p.drawLine(QPointF(7, 7), QPointF(25, 7));
        p.setPen(QPen(lineLight, 1));
        // Six strings from 8 to 24 in steps of 3.2; the frets below lie at 13, 19 and 25, under
        // the nut at 7.
        for (int i = 0; i < 6; ++i)
            p.drawLine(QPointF(8 + i * 3.2, 7), QPointF(8 + i * 3.2, 26));
        for (int j = 1; j < 4; ++j)
            p.drawLine(QPointF(8, 7 + j * 6), QPointF(24, 7 + j * 6));
        p.setPen(Qt::NoPen);
        p.setBrush(accentDark);
        // The dots sit on strings and midway between frets: x 11.2, 14.4 and 20.8 are the second,
        // third and fifth string, and y 16, 22 and 10 the third, fourth and first space or line
        // centre counted in steps of 6 from 10.
        p.drawEllipse(QPointF(11.2, 16), 2.1, 2.1);
        p.drawEllipse(QPointF(14.4, 22), 2.1, 2.1);
        p.drawEllipse(QPointF(20.8, 10), 2.1, 2.1);
    });
    add("icons/Options_WindowsVolumeControl.png", [](QPainter& p) {
        solid(p, SkinShapes::speaker(QRectF(3, 7, 16, 18)), glyph);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(accent, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree from three o'clock; starting at -55 and
        // spanning 110 opens both waves evenly to the right.
        p.drawArc(QRectF(12, 10, 10, 12), -55 * 16, 110 * 16);
        p.drawArc(QRectF(11, 5, 18, 22), -55 * 16, 110 * 16);
    });
    add(
        "top/icons/kv6/top/infos.png", [](QPainter& p) { letterBadge(p, "i", accent); }, 28);
    add(
        "top/icons/kv6/top/print.png",
        [](QPainter& p) {
            solid(p, rect(9, 3, 14, 10, 0.5), paper);
            // The body covers the foot of the sheet behind it, and the printed sheet then lies
            // over the body.
            solid(p, rect(3, 11, 26, 12, 3), glyph);
            solid(p, rect(9, 18, 14, 11, 0.5), paper);
            p.setPen(QPen(lineLight, 1));
            for (int y = 21; y < 28; y += 3)
                p.drawLine(QPointF(11, y), QPointF(21, y));
            p.setPen(Qt::NoPen);
            p.setBrush(solo);
            p.drawEllipse(QPointF(25, 15), 1.3, 1.3);
        },
        28);
    add("icons/Track_Properties_MAC.png", [](QPainter& p) {
        solid(p, rect(3, 6, 22, 20, 2), glyph);
        p.setPen(QPen(deep, 1.6, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(7, 11 + i * 5), QPointF(20, 11 + i * 5));
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        // The knobs sit on the lines at 11, 16 and 21, at different places along them, like
        // sliders. The gear comes last and covers the panel's lower right corner.
        p.drawEllipse(QPointF(10, 11), 2, 2);
        p.drawEllipse(QPointF(17, 16), 2, 2);
        p.drawEllipse(QPointF(12, 21), 2, 2);
        gear(p, QPointF(24, 23), 6, mute);
    });
    // Track navigation: tracks are stacked, so these point up and down.
    auto trackNav = [&](const char* name, bool down, bool toEdge) {
        add(QStringLiteral("icons/%1.png").arg(QLatin1String(name)), [=](QPainter& p) {
            // The bar stands for the track one leaves, so it lies behind the triangle: above it
            // when pointing down, below it when pointing up.
            solid(p, rect(4, down ? 4 : 21, 24, 7, 2), glyph);
            QPainterPath t;
            if (down) {
                t.moveTo(8, 14);
                t.lineTo(24, 14);
                t.lineTo(16, 24);
            } else {
                t.moveTo(8, 18);
                t.lineTo(24, 18);
                t.lineTo(16, 8);
            }
            t.closeSubpath();
            // The stop bar lies one unit beyond the tip: the tip at 24 is followed by 25 to 28,
            // the tip at 8 by 7 to 4.
            if (toEdge)
                t = t.united(down ? rect(8, 25, 16, 3, 1) : rect(8, 4, 16, 3, 1));
            solid(p, t, accent);
        });
    };
    trackNav("Track_First", false, true);
    trackNav("Track_Previous", false, false);
    trackNav("Track_Next", true, false);
    trackNav("Track_Last", true, true);
    add("icons/File_PageSetup_MAC.png", [](QPainter& p) {
        // No staff lines here, so that the dashed margin frame stays readable.
        page(p, QRectF(4, 3, 20, 26), false);
        p.setPen(QPen(accent, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7.5, 9.5, 13, 16));
        p.setPen(Qt::NoPen);
        solid(p, rect(20, 16, 9, 13, 1), mute);
        p.setPen(QPen(deep, 1));
        for (int y = 18; y < 29; y += 3)
            p.drawLine(QPointF(25, y), QPointF(29, y));
    });
    // Bar navigation: bars run left to right.
    auto barNav = [&](const char* name, bool forward, bool toEdge) {
        add(QStringLiteral("icons/%1.png").arg(QLatin1String(name)), [=](QPainter& p) {
            QPainterPath bar = rect(forward ? 24 : 4, 5, 3.5, 22, 1);
            solid(p, bar, glyph);
            QPainterPath t =
                forward ? tri(QRectF(6, 8, 14, 16), true) : tri(QRectF(12, 8, 14, 16), false);
            // The extra bar starts at x 20, where the forward triangle's box ends, and mirrored it
            // ends at 12, where the other one begins, so each joins its triangle.
            if (toEdge)
                t = t.united(forward ? rect(20, 8, 2.5, 16, 0.8) : rect(9.5, 8, 2.5, 16, 0.8));
            solid(p, t, accent);
        });
    };
    barNav("Bar_Previous", false, false);
    barNav("Bar_Next", true, false);
    barNav("Bar_Last", true, true);
    add("icons/Tools_Scales.png", [](QPainter& p) {
        solid(p, rect(2.5, 12, 27, 17, 1.5), paper);
        p.setPen(QPen(lineLight, 1));
        for (int i = 1; i < 7; ++i)
            p.drawLine(QPointF(2.5 + i * 27 / 7.0, 12), QPointF(2.5 + i * 27 / 7.0, 29));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Black keys straddle the joints between the seven white keys, each 27 / 7 units wide.
        // Joint 3 has none, as between E and F on a keyboard.
        for (int i : {1, 2, 4, 5, 6})
            p.drawRect(QRectF(2.5 + i * 27 / 7.0 - 1.6, 12, 3.2, 9));
        p.setBrush(solo);
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(5 + i * 7, 9 - i * 2), 2, 2);
    });
    add("icons/Sound_MIDIInputActive.png", [](QPainter& p) {
        QPainterPath plug;
        plug.addEllipse(QPointF(16, 16), 13, 13);
        solid(p, plug, glyph);
        p.setBrush(deep);
        for (int i = 0; i < 5; ++i) {
            // Five pins from 180 to 360 degrees. As y grows downwards, they arch over the upper
            // half: the first at (8, 17), the middle one at (16, 9), the last at (24, 17).
            const qreal a = qDegreesToRadians(180.0 + i * 45.0);
            p.drawEllipse(QPointF(16 + 8 * qCos(a), 17 + 8 * qSin(a)), 1.9, 1.9);
        }
        p.drawRoundedRect(QRectF(13.5, 24, 5, 3), 1, 1);
        p.setBrush(solo);
        p.drawEllipse(QPointF(26, 6), 3.5, 3.5);
    });
    // With radius 11 the teeth reach 12.98 units from the centre, which keeps the outline inside
    // the grid.
    add("icons/Options_Preferences.png", [](QPainter& p) { gear(p, QPointF(16, 16), 11, glyph); });
}
