/*
 * Paints the transport bar's pictures with QPainter and hands them to an ImageSink under the bar's
 * icon folder. Glyph functions turn a box into a QPainterPath; rowButton and standaloneButton
 * centre that box, paint the background for the state and fill the path on top. The playback row
 * is split over several pictures: rowBackground holds the frame and dividers, and rowButton paints
 * segments that lie over it, so the offsets and widths in render must agree with the divider
 * positions. addStates runs one painter for the normal, over and pressed pictures and names the
 * files.
 */
#include "transportimages.h"

#include "imagesink.h"
#include "skinpalette.h"
#include "skinshapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <functional>

namespace {

using State = SkinShapes::State;
using Glyph = std::function<QPainterPath(const QRectF&)>;
// File names are appended to this directly, so the trailing slash has to stay.
const QString kFolder = QStringLiteral("barre_bas/icons/kv6/barre_bas/");

// The framed row: 193 x 25, buttons side by side from x = 0.
constexpr int kRowWidth = 193;
constexpr int kRowHeight = 25;

// The half-pixel inset puts a 1-pixel outline exactly on the outer pixels. For the 193 x 25 row
// the rectangle is 192 x 24 with radius 12, which makes the ends full half circles.
QPainterPath capsule(qreal width, qreal height)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), height / 2 - 0.5, height / 2 - 0.5);
    return p;
}

// Only the left edge moves, by 8% of the width, so the triangle gets narrower and its mass shifts
// right: a 12-pixel box starts 0.96 pixels in.
QPainterPath playGlyph(const QRectF& b)
{
    return SkinShapes::triangle(b.adjusted(b.width() * 0.08, 0, 0, 0), true);
}

QPainterPath pauseGlyph(const QRectF& b)
{
    const qreal w = b.width() * 0.34;
    QPainterPath p = SkinShapes::roundedBar(QRectF(b.left(), b.top(), w, b.height()));
    return p.united(SkinShapes::roundedBar(QRectF(b.right() - w, b.top(), w, b.height())));
}

// A bar followed by a triangle: go to the first or last bar.
QPainterPath edgeGlyph(const QRectF& b, bool toEnd)
{
    // The triangle gets what is left after the bar and a 1-pixel gap. In an 11-pixel box that is
    // 2.2 for the bar and 7.8 for the triangle, in either direction.
    const qreal bar = b.width() * 0.2;
    QPainterPath p;
    if (toEnd) {
        p = SkinShapes::triangle(QRectF(b.left(), b.top(), b.width() - bar - 1, b.height()), true);
        p = p.united(SkinShapes::roundedBar(QRectF(b.right() - bar, b.top(), bar, b.height())));
    } else {
        p = SkinShapes::roundedBar(QRectF(b.left(), b.top(), bar, b.height()));
        p = p.united(SkinShapes::triangle(
            QRectF(b.left() + bar + 1, b.top(), b.width() - bar - 1, b.height()), false));
    }
    return p;
}

// Two triangles: one bar back or forward.
QPainterPath stepGlyph(const QRectF& b, bool forward)
{
    // Two widths of 56% exceed the box, so the triangles overlap: at 14 pixels each is 7.84 wide
    // and they share 1.68. united() merges them into one outline, so the overlap cannot turn into
    // a hole when filled.
    const qreal w = b.width() * 0.56;
    QPainterPath p = SkinShapes::triangle(QRectF(b.left(), b.top(), w, b.height()), forward);
    return p.united(SkinShapes::triangle(QRectF(b.right() - w, b.top(), w, b.height()), forward));
}

QPainterPath loopGlyph(const QRectF& b)
{
    return SkinShapes::loopArrows(b, 2.0);
}

QPainterPath speedTrainerGlyph(const QRectF& b)
{
    // The repeat sign with a rising step inside: laps that get faster.
    QPainterPath p = SkinShapes::loopArrows(b, 1.8);
    QPainterPath steps;
    // The steps are sized from the height, not the width. Their tops rise from left to right while
    // top offset plus height stays 1.3 * s, so all three stand on one baseline; change an offset
    // and its height together. With a 13-pixel box s is 2.6 and the baseline lies 3.38 below the
    // centre.
    const qreal s = b.height() * 0.2;
    const QPointF c = b.center();
    steps.addRect(QRectF(c.x() - 2.5 * s / 1.2, c.y() + s * 0.3, s * 0.9, s));
    steps.addRect(QRectF(c.x() - 0.45 * s, c.y() - s * 0.35, s * 0.9, s * 1.65));
    steps.addRect(QRectF(c.x() + 1.2 * s, c.y() - s * 1.0, s * 0.9, s * 2.3));
    return p.united(steps);
}

QPainterPath metronomeGlyph(const QRectF& b)
{
    const qreal w = b.width();
    const qreal h = b.height();
    QPainterPath body;
    body.moveTo(b.left() + w * 0.36, b.top());
    body.lineTo(b.left() + w * 0.64, b.top());
    body.lineTo(b.right(), b.bottom());
    body.lineTo(b.left(), b.bottom());
    body.closeSubpath();
    QPainterPath window;
    window.moveTo(b.left() + w * 0.42, b.top() + h * 0.18);
    window.lineTo(b.left() + w * 0.58, b.top() + h * 0.18);
    window.lineTo(b.left() + w * 0.74, b.top() + h * 0.7);
    window.lineTo(b.left() + w * 0.26, b.top() + h * 0.7);
    window.closeSubpath();
    QPainterPath arm;
    arm.moveTo(b.center().x(), b.top() + h * 0.7);
    arm.lineTo(b.right() + w * 0.05, b.top() + h * 0.05);
    // The window is cut out before the arm is added. In the other order the subtraction would also
    // remove the part of the arm that crosses the window.
    QPainterPath result = body.subtracted(window);
    result = result.united(SkinShapes::strokeOf(arm, 1.6));
    QPainterPath weight;
    // Placed by eye close to the arm's line, not computed from it: if the arm's end points move,
    // this centre has to move too.
    weight.addEllipse(QPointF(b.left() + w * 0.78, b.top() + h * 0.32), 1.7, 1.7);
    return result.united(weight);
}

QPainterPath countInGlyph(const QRectF& b)
{
    // A stopwatch whose quarter is already gone: counting in before the music starts.
    const qreal r = qMin(b.width(), b.height() - 2) / 2.0;
    // The dial sits on the bottom of the box and the 2 pixels kept free above it hold the crown.
    // For 13 x 14 the radius is min(13, 12) / 2 = 6, so the ring starts 2 pixels below the top.
    const QPointF c(b.center().x(), b.bottom() - r);
    QPainterPath ring;
    ring.addEllipse(c, r, r);
    QPainterPath inner;
    inner.addEllipse(c, r - 1.6, r - 1.6);
    QPainterPath result = ring.subtracted(inner);
    QPainterPath wedge;
    wedge.moveTo(c);
    // Qt measures angles counter-clockwise from three o'clock, so 90 with a sweep of -270 runs
    // clockwise from twelve to nine o'clock and leaves the upper left quarter empty. The radius is
    // r - 3, so the box must stay well above 6 pixels for a wedge to remain.
    wedge.arcTo(QRectF(c.x() - r + 3, c.y() - r + 3, 2 * r - 6, 2 * r - 6), 90, -270);
    wedge.closeSubpath();
    result = result.united(wedge);
    QPainterPath crown;
    crown.addRoundedRect(QRectF(c.x() - 2, b.top(), 4, 2.2), 0.8, 0.8);
    // The stem starts inside the cap and ends 1.5 pixels below the ring's outer edge, within the
    // 1.6-pixel ring, so cap, stem and ring join without a gap.
    crown.addRect(QRectF(c.x() - 0.8, b.top() + 1.5, 1.6, c.y() - r - b.top()));
    return result.united(crown);
}

QPainterPath tracksGlyph(const QRectF& b, bool multi)
{
    QPainterPath p;
    if (multi) {
        // Five equal bands: bars in bands 0, 2 and 4, gaps in 1 and 3. The middle bar is indented
        // on the left only, so the right ends stay aligned.
        const qreal h = b.height() / 5.0;
        for (int i = 0; i < 3; ++i) {
            const qreal inset = (i == 1) ? b.width() * 0.18 : 0;
            p.addRoundedRect(QRectF(b.left() + inset, b.top() + i * 2 * h, b.width() - inset, h),
                             h / 2, h / 2);
        }
    } else {
        const qreal h = b.height() / 5.0;
        p.addRoundedRect(QRectF(b.left(), b.center().y() - h / 2, b.width(), h), h / 2, h / 2);
        // Half-height bars at the top and bottom edges stand for the other tracks, so the
        // single-track glyph fills the same box as the multi-track one.
        QPainterPath ghost;
        ghost.addRoundedRect(QRectF(b.left(), b.top(), b.width(), h * 0.5), h / 4, h / 4);
        ghost.addRoundedRect(QRectF(b.left(), b.bottom() - h * 0.5, b.width(), h * 0.5), h / 4,
                             h / 4);
        p = p.united(ghost);
    }
    return p;
}

// One segment of the framed playback row. The picture has the segment's size; x0 is its
// offset in the row so the highlight follows the row's rounded ends.
QImage rowButton(int x0, int width, const Glyph& glyph, const QSizeF& glyphSize, State state,
                 bool checked)
{
    using namespace skinpalette;
    QImage image = SkinShapes::canvas(width, kRowHeight);
    QPainter p(&image);
    SkinShapes::prepare(p);
    // The row's outline is moved into this segment's coordinates. Only the end segments meet the
    // curve: for x0 = 157 the capsule ends at 35.5 of 36 pixels, while play at x0 = 58 lies
    // entirely on the straight part.
    const QPainterPath row = capsule(kRowWidth, kRowHeight).translated(-x0, 0);
    p.setClipPath(row);
    if (state == State::Over) {
        QRadialGradient glow(QPointF(width / 2.0, kRowHeight / 2.0), width * 0.62);
        // A checked button also gets the accent glow below, so its white highlight starts weaker.
        glow.setColorAt(0, SkinShapes::withAlpha(Qt::white, checked ? 40 : 52));
        glow.setColorAt(0.7, SkinShapes::withAlpha(Qt::white, 14));
        glow.setColorAt(1, SkinShapes::withAlpha(Qt::white, 0));
        p.fillRect(image.rect(), glow);
    } else if (state == State::Pressed) {
        p.fillRect(image.rect(), SkinShapes::withAlpha(Qt::black, 110));
        QLinearGradient shade(0, 0, 0, 6);
        shade.setColorAt(0, SkinShapes::withAlpha(Qt::black, 120));
        shade.setColorAt(1, SkinShapes::withAlpha(Qt::black, 0));
        p.fillRect(QRect(0, 0, width, 6), shade);
    }
    // Independent of the state: a checked button that is pressed gets both the dark shade and this
    // glow.
    if (checked) {
        QRadialGradient glow(QPointF(width / 2.0, kRowHeight / 2.0), width * 0.6);
        glow.setColorAt(0, SkinShapes::withAlpha(accent, 70));
        glow.setColorAt(1, SkinShapes::withAlpha(accent, 0));
        p.fillRect(image.rect(), glow);
    }
    // The clip is for the background only; the glyph is drawn without it.
    p.setClipping(false);
    const QRectF box((width - glyphSize.width()) / 2.0,
                     (kRowHeight - glyphSize.height()) / 2.0 + (state == State::Pressed ? 0.5 : 0),
                     glyphSize.width(), glyphSize.height());
    SkinShapes::fillWithShadow(p, glyph(box), SkinShapes::glyphColour(state, checked));
    return image;
}

QImage standaloneButton(int width, int height, const Glyph& glyph, const QSizeF& glyphSize,
                        State state, bool checked)
{
    QImage image = SkinShapes::canvas(width, height);
    QPainter p(&image);
    SkinShapes::prepare(p);
    SkinShapes::buttonFace(p, QRectF(0, 0, width, height), 4, state, checked);
    // Same centring as in rowButton, with the same half-pixel drop while pressed.
    const QRectF box((width - glyphSize.width()) / 2.0,
                     (height - glyphSize.height()) / 2.0 + (state == State::Pressed ? 0.5 : 0),
                     glyphSize.width(), glyphSize.height());
    SkinShapes::fillWithShadow(p, glyph(box), SkinShapes::glyphColour(state, checked));
    return image;
}

QImage pill(int width, int height, State state, bool caret)
{
    QImage image = SkinShapes::canvas(width, height);
    QPainter p(&image);
    SkinShapes::prepare(p);
    SkinShapes::lcdPill(p, QRectF(0, 0, width, height), state, caret);
    return image;
}

QImage rowBackground()
{
    using namespace skinpalette;
    QImage image = SkinShapes::canvas(kRowWidth, kRowHeight);
    QPainter p(&image);
    SkinShapes::prepare(p);
    const QPainterPath row = capsule(kRowWidth, kRowHeight);
    QLinearGradient fill(0, 0, 0, kRowHeight);
    fill.setColorAt(0, deep);
    fill.setColorAt(1, SkinShapes::mix(base, raised, 0.5));
    p.setBrush(fill);
    p.setPen(QPen(outline, 1));
    p.drawPath(row);
    // Segment dividers at the button edges.
    p.setClipPath(row);
    // These are the x0 values of the segments after the first, repeated by hand from render. Each
    // edge gets a dark column at x - 1, the last of the left segment, and a light one at x, the
    // first of the right segment.
    const int edges[] = {29, 58, 99, 128, 157};
    for (int x : edges) {
        p.fillRect(QRect(x - 1, 3, 1, kRowHeight - 6), SkinShapes::withAlpha(Qt::black, 150));
        p.fillRect(QRect(x, 3, 1, kRowHeight - 6), SkinShapes::withAlpha(Qt::white, 22));
    }
    p.setClipping(false);
    // Light catching the lower lip of the recess.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(SkinShapes::withAlpha(Qt::white, 34), 1));
    // Restricts the stroke to y = 14 and below, so just the lower part of the inner outline is
    // lit. The rectangle reaches past the image, which does no harm.
    p.setClipRect(QRect(0, kRowHeight / 2 + 2, kRowWidth, kRowHeight));
    p.drawRoundedRect(QRectF(1.5, 1.5, kRowWidth - 3, kRowHeight - 3), 11, 11);
    return image;
}

QImage barBackground()
{
    using namespace skinpalette;
    // Created directly, not through canvas(), so the pixels start uninitialised: the fill over the
    // whole rectangle must come before the translucent line is blended in. Nothing varies with x,
    // so the 8 columns are identical.
    QImage image(8, 29, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, 29);
    fill.setColorAt(0, raised);
    fill.setColorAt(0.08, SkinShapes::mix(raised, base, 0.4));
    fill.setColorAt(1, deep);
    p.fillRect(image.rect(), fill);
    p.fillRect(QRect(0, 0, 8, 1), outline);
    p.fillRect(QRect(0, 1, 8, 1), SkinShapes::withAlpha(Qt::white, 30));
    return image;
}

// The painter is called three times before this returns, so a lambda passed here may capture
// locals by reference. The suffix applies to the pressed picture only.
void addStates(ImageSink& sink, const QString& base, const std::function<QImage(State)>& make,
               const QString& pressedSuffix = QStringLiteral("_clicked"))
{
    sink.add(kFolder + base + ".png", make(State::Normal));
    sink.add(kFolder + base + "_over.png", make(State::Over));
    sink.add(kFolder + base + pressedSuffix + ".png", make(State::Pressed));
}

} // namespace

void TransportImages::render(ImageSink& sink)
{
    sink.add(kFolder + "bg_barre.png", barBackground());
    sink.add(kFolder + "bg_lecture.png", rowBackground());

    struct RowButton
    {
        // Becomes the base of the file names in addStates.
        const char* name;
        int x0;
        int width;
        Glyph glyph;
        QSizeF size;
        bool checked;
    };
    const QSizeF small(11, 10);
    // Play and pause share one slot, x0 58 and width 41, and pause is drawn checked in all its
    // states. Each x0 is the previous slot's x0 plus its width, and 157 is left for the loop or
    // speed-trainer segment, whose 36 pixels complete the 193.
    const RowButton row[] = {
        {"previous", 0, 29, [](const QRectF& b) { return edgeGlyph(b, false); }, small, false},
        {"rwd", 29, 29, [](const QRectF& b) { return stepGlyph(b, false); }, QSizeF(14, 10), false},
        {"play", 58, 41, playGlyph, QSizeF(12, 14), false},
        {"pause", 58, 41, pauseGlyph, QSizeF(11, 13), true},
        {"ffwd", 99, 29, [](const QRectF& b) { return stepGlyph(b, true); }, QSizeF(14, 10), false},
        {"next", 128, 29, [](const QRectF& b) { return edgeGlyph(b, true); }, small, false},
    };
    for (const RowButton& b : row) {
        addStates(sink, QString::fromLatin1(b.name),
                  [&](State s) { return rowButton(b.x0, b.width, b.glyph, b.size, s, b.checked); });
    }
    // The loop and speed-trainer buttons: "_clicked" is also their checked picture.
    sink.add(kFolder + "loop.png",
             rowButton(157, 36, loopGlyph, QSizeF(20, 12), State::Normal, false));
    sink.add(kFolder + "loop_over.png",
             rowButton(157, 36, loopGlyph, QSizeF(20, 12), State::Over, false));
    sink.add(kFolder + "loop_clicked.png",
             rowButton(157, 36, loopGlyph, QSizeF(20, 12), State::Normal, true));
    sink.add(kFolder + "speedtrainer_btn_default.png",
             rowButton(157, 36, speedTrainerGlyph, QSizeF(22, 13), State::Normal, false));
    sink.add(kFolder + "speedtrainer_btn_over.png",
             rowButton(157, 36, speedTrainerGlyph, QSizeF(22, 13), State::Over, false));
    sink.add(kFolder + "speedtrainer_btn_clicked.png",
             rowButton(157, 36, speedTrainerGlyph, QSizeF(22, 13), State::Normal, true));

    // Stand-alone buttons placed by the transport bar: the pressed picture is also checked.
    addStates(sink, "metronome", [](State s) {
        return standaloneButton(24, 21, metronomeGlyph, QSizeF(11, 13), s, s == State::Pressed);
    });
    addStates(sink, "countdown", [](State s) {
        return standaloneButton(24, 21, countInGlyph, QSizeF(13, 14), s, s == State::Pressed);
    });
    // The two track-mode pictures differ from the buttons above: the checked look is tied to the
    // mode, not to the press, so single-track is unchecked and multi-track checked in all three
    // states.
    addStates(sink, "monopiste", [](State s) {
        return standaloneButton(
            24, 21, [](const QRectF& b) { return tracksGlyph(b, false); }, QSizeF(13, 11), s,
            false);
    });
    addStates(sink, "multipiste", [](State s) {
        return standaloneButton(
            24, 21, [](const QRectF& b) { return tracksGlyph(b, true); }, QSizeF(13, 11), s, true);
    });

    addStates(sink, "mode_aff", [](State s) { return pill(38, 20, s, true); });
    addStates(
        sink, "zoom", [](State s) { return pill(57, 19, s, true); }, QStringLiteral("_pushed"));
    // No over picture is produced for this pill, so addStates is not used.
    sink.add(kFolder + "tempo_relatif.png", pill(59, 19, State::Normal, true));
    sink.add(kFolder + "tempo_relatif_pushed.png", pill(59, 19, State::Pressed, true));
    sink.add(kFolder + "bg_piste.png", pill(100, 25, State::Normal, true));
}
