/*
 * Paints the pictures of the tracks panel, along with the master row, mixer controls, bar
 * overview, status bar and instrument icons, and hands each one to an ImageSink under its resource
 * path. The local functions each build one kind of picture, mostly by passing a drawing lambda to
 * paint, which supplies a transparent canvas and a prepared painter. Shapes and shadows come from
 * SkinShapes and most colours from skinpalette. render is the catalogue that ties file names to
 * sizes, states and colours. The sizes are fixed pixel counts repeated between matching pictures,
 * so a change to one usually needs the same change in its partners.
 */
#include "trackspanelimages.h"

#include "imagesink.h"
#include "resources/skin/skinresources.h"
#include "skinpalette.h"
#include "skinshapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace {

using State = SkinShapes::State;
// Prefix for the names passed through the add lambda in render. Pictures that live elsewhere go to
// the sink with their full path.
const QString kTracks = QStringLiteral("icons/kv6/tracks/");

// Runs the body at once, before returning, which is why the callers' lambdas may capture their
// arguments by reference. The painter arrives with antialiasing on and no pen.
QImage paint(int w, int h, const std::function<void(QPainter&)>& body)
{
    QImage image = SkinShapes::canvas(w, h);
    QPainter p(&image);
    SkinShapes::prepare(p);
    body(p);
    return image;
}

// A horizontal strip slice with a vertical gradient and optional rounded outer end.
QImage strip(int w, int h, const QColor& top, const QColor& bottom, int roundedSide,
             const QColor& border, bool topLight = true)
{
    // roundedSide is negative for a round left end, positive for a round right end and 0 for a
    // plain slice that can be repeated between the two.
    return paint(w, h, [&](QPainter& p) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        QPainterPath shape;
        // A plain slice fills its whole area right up to the sides, so neighbouring slices join
        // without a gap.
        if (roundedSide == 0) {
            shape.addRect(QRectF(0, 0, w, h));
        } else {
            // Round only the outer side by drawing a wider rounded rect and clipping.
            const qreal extra = 6;
            // The extra width pushes the unwanted round corners out of the picture. With w = 10
            // the left end spans 0.5 to 16.5 and is cut at 10, while the right end spans -6 to 9.5
            // and keeps its own corners.
            const QRectF r = roundedSide < 0 ? QRectF(0.5, 0.5, w + extra, h - 1)
                                             : QRectF(-extra, 0.5, w + extra - 0.5, h - 1);
            shape.addRoundedRect(r, 3, 3);
        }
        p.setClipRect(QRect(0, 0, w, h));
        p.setBrush(g);
        // A pen on a plain slice would also draw its left and right edges, which would show up as
        // vertical seams between repeated slices.
        p.setPen(roundedSide == 0 ? Qt::NoPen : QPen(border, 1));
        p.drawPath(shape);
        if (roundedSide == 0) {
            p.fillRect(QRect(0, h - 1, w, 1), border);
        } else {
            p.fillRect(QRect(0, h - 1, w, 1), border);
            p.fillRect(QRect(0, 0, w, 1), border);
        }
        if (topLight) {
            // Continuous across the slices; stops short of a rounded outer end only.
            const int x0 = roundedSide < 0 ? 2 : 0;
            // With w = 10 the light covers columns 2 to 9 on a left end, 0 to 7 on a right end and
            // 0 to 9 on a plain slice.
            const int x1 = roundedSide > 0 ? w - 2 : w;
            p.fillRect(QRect(x0, 1, x1 - x0, 1), SkinShapes::withAlpha(Qt::white, 28));
        }
    });
}

// The side matters only for the left slice of the current row, which gets the accent bar. The
// middle and right slices come out identical.
QImage rowSlice(int w, bool current, int side)
{
    using namespace skinpalette;
    const QColor top = current ? SkinShapes::mix(raisedLight, accentDark, 0.45) : raised;
    const QColor bottom = current ? SkinShapes::mix(raised, accentDark, 0.35) : base;
    QImage image = strip(w, 21, top, bottom, 0, outline);
    if (side < 0 && current) {
        QPainter p(&image);
        // The slice is 21 high but the bar only 20, so the border line in the last row stays
        // unbroken across the slices. Whole-pixel fills need no antialiasing, so the painter is
        // not prepared.
        p.fillRect(QRect(0, 0, 3, 20), accent);
    }
    return image;
}

// onColour shows only in the pressed state, where it becomes the face and the letter turns dark to
// stay readable on it. Normal and hover use neutral palette colours.
QImage letterButton(const QString& letter, State state, const QColor& onColour)
{
    using namespace skinpalette;
    return paint(15, 14, [&](QPainter& p) {
        QColor fill = raisedLight;
        QColor text = glyph;
        if (state == State::Over) {
            fill = SkinShapes::mix(raisedLight, glyph, 0.3);
            text = glyphBright;
        } else if (state == State::Pressed) {
            fill = onColour;
            text = deep;
        }
        // The top of the gradient is the fill lightened by 8 percent, so the face keeps a slight
        // bulge in whichever colour the state chose.
        SkinShapes::panel(p, QRectF(0, 0, 15, 14), 3, SkinShapes::mix(fill, Qt::white, 0.08), fill,
                          outline);
        SkinShapes::drawText(p, QRectF(0, 0, 15, 14), Qt::AlignCenter, letter, 10, true, text);
    });
}

// Pressed is tested last and overrides the open or closed colour, so both kinds of eye light up in
// the accent while held.
QImage eyeButton(State state, bool open, int w, int h)
{
    using namespace skinpalette;
    return paint(w, h, [&](QPainter& p) {
        QColor colour = open ? accent : glyphDim;
        if (state == State::Over)
            colour = open ? accentLight : glyph;
        if (state == State::Pressed)
            colour = accent;
        // The eye is always 8 pixels high and centred vertically; only its width follows the
        // picture. At 15 x 14 the box runs from 1.5 to 13.5 and from 3 to 11.
        const QRectF box(1.5, h / 2.0 - 4.0, w - 3.0, 8.0);
        QPainterPath eye = SkinShapes::eye(box);
        if (!open) {
            QPainterPath slash;
            slash.moveTo(box.left() + 1, box.bottom() + 1.5);
            slash.lineTo(box.right() - 1, box.top() - 1.5);
            // The closed eye is first cut with a 3.0 wide stroke and then gets a 1.3 wide one,
            // which leaves a clear gap of 0.85 on both sides of the slash. Uniting first would let
            // the cut remove the slash as well.
            eye = eye.subtracted(SkinShapes::strokeOf(slash, 3.0))
                      .united(SkinShapes::strokeOf(slash, 1.3));
        }
        SkinShapes::fillWithShadow(p, eye, colour);
    });
}

// Borrows the face of letterButton without a letter and paints an eye on it, so it matches the S
// and M buttons beside it.
QImage eyeHeaderButton(State state)
{
    using namespace skinpalette;
    QImage image = letterButton(QString(), state, accent);
    QPainter p(&image);
    // A new painter starts with Qt's defaults, so it has to be prepared again; otherwise the eye
    // would get a black outline and jagged edges.
    SkinShapes::prepare(p);
    // The same choice that letterButton makes for its text, so the two have to be changed
    // together.
    QColor colour = state == State::Normal ? glyph : state == State::Over ? glyphBright : deep;
    p.setBrush(colour);
    p.drawPath(SkinShapes::eye(QRectF(2.5, 3.5, 10, 7)));
    return image;
}

// The colour counts only when lit; an unlit lamp is drawn in neutral palette tones whatever is
// passed.
QImage led(bool lit, const QColor& colour)
{
    using namespace skinpalette;
    return paint(13, 13, [&](QPainter& p) {
        const QPointF c(6.5, 6.5);
        p.setPen(QPen(outline, 1));
        // The centre of the gradient lies 1.5 above the centre of the lamp, so the light seems to
        // come from above, in line with the small highlight painted last.
        QRadialGradient body(QPointF(6.5, 5), 6);
        if (lit) {
            body.setColorAt(0, SkinShapes::mix(colour, Qt::white, 0.55));
            body.setColorAt(0.6, colour);
            body.setColorAt(1, SkinShapes::mix(colour, Qt::black, 0.35));
        } else {
            body.setColorAt(0, raisedLight);
            body.setColorAt(1, deep);
        }
        p.setBrush(body);
        p.drawEllipse(c, 5.5, 5.5);
        p.setPen(Qt::NoPen);
        p.setBrush(SkinShapes::withAlpha(Qt::white, lit ? 150 : 45));
        p.drawEllipse(QPointF(5, 4.2), 2, 1.3);
    });
}

QImage warningIcon()
{
    using namespace skinpalette;
    return paint(14, 16, [](QPainter& p) {
        QPainterPath tri;
        tri.moveTo(7, 2);
        tri.lineTo(13.2, 13.5);
        tri.lineTo(0.8, 13.5);
        tri.closeSubpath();
        // Uniting the triangle with its own round-capped outline is what rounds the corners. It
        // grows the shape by 0.8, so the sides just reach 0 and 14 and the base ends at 14.3,
        // leaving room for the shadow in a picture 16 high.
        QPainterPath rounded = SkinShapes::strokeOf(tri, 1.6).united(tri);
        SkinShapes::fillWithShadow(p, rounded, warn);
        p.setBrush(deep);
        p.drawRoundedRect(QRectF(6.2, 5.5, 1.6, 4.8), 0.8, 0.8);
        p.drawEllipse(QPointF(7, 11.8), 0.95, 0.95);
    });
}

QImage sliderGroove()
{
    using namespace skinpalette;
    return paint(79, 6, [](QPainter& p) {
        QLinearGradient g(0, 0, 0, 6);
        g.setColorAt(0, outline);
        g.setColorAt(1, base);
        p.setBrush(g);
        p.setPen(QPen(SkinShapes::withAlpha(Qt::white, 25), 1));
        p.drawRoundedRect(QRectF(0.5, 0.5, 78, 5), 2.5, 2.5);
    });
}

// Has the size and outer shape of sliderGroove, so it covers the groove exactly when both are
// drawn at the same place. Keep the two in step.
QImage sliderFill(const QColor& colour)
{
    return paint(79, 6, [&](QPainter& p) {
        // The gradient runs along the slider, from a darkened colour at the left to the full
        // colour at the right.
        QLinearGradient g(0, 0, 79, 0);
        g.setColorAt(0, SkinShapes::mix(colour, Qt::black, 0.35));
        g.setColorAt(1, colour);
        QLinearGradient v(0, 0, 0, 6);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, 0.5, 78, 5), 2.5, 2.5);
        p.setBrush(SkinShapes::withAlpha(Qt::white, 60));
        p.drawRoundedRect(QRectF(1.5, 1, 76, 1.6), 0.8, 0.8);
    });
}

QImage sliderHandle()
{
    using namespace skinpalette;
    return paint(13, 19, [](QPainter& p) {
        // The shadow is painted first and reaches 1.5 pixels further down than the handle, so only
        // its lower rim remains visible.
        p.setBrush(SkinShapes::withAlpha(Qt::black, 90));
        p.drawRoundedRect(QRectF(1, 2, 11, 16.5), 3, 3);
        SkinShapes::panel(p, QRectF(1, 1, 11, 16), 3, SkinShapes::mix(glyph, Qt::white, 0.3),
                          SkinShapes::mix(glyphDim, raisedLight, 0.3), outline);
        for (int y : {6, 9, 12})
            p.fillRect(QRectF(4, y, 5, 1), SkinShapes::withAlpha(Qt::black, 90));
    });
}

// One frame of a knob turned by angle degrees clockwise from straight up.
void knobFrame(QPainter& p, const QRectF& r, qreal angle, bool enabled, const QColor& mark)
{
    using namespace skinpalette;
    // Everything is measured from the centre and radius of the frame, so the same code serves
    // knobs of different sizes. A frame 16 wide has a radius of 7.5 and a pointer about 1.65
    // thick.
    const QPointF c = r.center();
    const qreal rad = r.width() / 2.0 - 0.5;
    p.setPen(QPen(outline, 1));
    QRadialGradient body(c - QPointF(0, rad * 0.4), rad * 1.3);
    body.setColorAt(0, enabled ? SkinShapes::mix(raisedLight, glyph, 0.25) : raisedLight);
    body.setColorAt(1, enabled ? base : deep);
    p.setBrush(body);
    p.drawEllipse(c, rad, rad);
    p.setPen(QPen(SkinShapes::withAlpha(Qt::white, enabled ? 45 : 20), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, rad - 1.2, rad - 1.2);
    const qreal a = qDegreesToRadians(angle);
    // Because y grows downwards, the cosine is negated: 0 degrees gives (0, -1), straight up, and
    // 90 degrees gives (1, 0), to the right.
    const QPointF dir(qSin(a), -qCos(a));
    p.setPen(QPen(enabled ? mark : glyphDim, qMax(1.4, rad * 0.22), Qt::SolidLine, Qt::RoundCap));
    // The pointer starts a fifth of the way out and stops 1.8 short of the rim, which keeps its
    // round cap inside the inner ring.
    p.drawLine(c + dir * rad * 0.2, c + dir * (rad - 1.8));
}

// Frames are stacked from top to bottom and frame i is turned by 360 * i / frames. With 60 frames
// of side 16 the picture is 16 x 960, each step is 6 degrees, and frame 15, at y = 240, points
// right.
QImage knobStrip(int side, int frames, bool enabled, const QColor& mark)
{
    QImage image = SkinShapes::canvas(side, side * frames);
    QPainter p(&image);
    SkinShapes::prepare(p);
    for (int i = 0; i < frames; ++i)
        knobFrame(p, QRectF(0, i * side, side, side), 360.0 * i / frames, enabled, mark);
    return image;
}

// Cell slices of the bar overview: the cell frame and the glossy overlay of a bar run,
// drawn over the track's colour.
QImage barCell(int w, int h, bool highlight)
{
    using namespace skinpalette;
    return paint(w, h, [&](QPainter& p) {
        p.fillRect(QRect(0, 0, w, h), highlight ? SkinShapes::mix(raised, accentDark, 0.35) : base);
        // Only the right side gets a divider, so two neighbouring cells share a single line
        // instead of showing a double one.
        p.fillRect(QRect(w - 1, 0, 1, h), highlight ? SkinShapes::withAlpha(accent, 90) : line);
        // The outline is filled after the divider and so wins the corner pixel, which keeps the
        // bottom line continuous from cell to cell.
        p.fillRect(QRect(0, h - 1, w, 1), outline);
        p.fillRect(QRect(0, 0, w, 1), SkinShapes::withAlpha(Qt::white, highlight ? 30 : 12));
    });
}

// Holds nothing but translucent white, black and accent, so the track's colour shows through. The
// start and end flags add the dark outer edges of a run; bars in between have neither.
QImage barRun(int w, bool start, bool end, bool highlight)
{
    return paint(w, 20, [&](QPainter& p) {
        QLinearGradient gloss(0, 0, 0, 20);
        gloss.setColorAt(0, SkinShapes::withAlpha(Qt::white, highlight ? 120 : 95));
        gloss.setColorAt(0.45, SkinShapes::withAlpha(Qt::white, highlight ? 30 : 18));
        // The gloss changes from white to black at mid height. Starting the black at alpha 0 lets
        // the lower half darken gradually instead of with a step.
        gloss.setColorAt(0.5, SkinShapes::withAlpha(Qt::black, 0));
        gloss.setColorAt(1, SkinShapes::withAlpha(Qt::black, 90));
        p.fillRect(QRect(0, 0, w, 20), gloss);
        // The cursor's track gets an accent edge on top of its runs.
        p.fillRect(QRect(0, 0, w, 1), highlight
                                          ? SkinShapes::withAlpha(skinpalette::accentLight, 230)
                                          : SkinShapes::withAlpha(Qt::white, 110));
        p.fillRect(QRect(0, 19, w, 1), SkinShapes::withAlpha(Qt::black, 140));
        if (start) {
            // The left edge is a dark line with a light one inside it, while the right edge below
            // uses two dark lines, so the run looks raised and lit from the left.
            p.fillRect(QRect(0, 0, 1, 20), SkinShapes::withAlpha(Qt::black, 150));
            p.fillRect(QRect(1, 1, 1, 18), SkinShapes::withAlpha(Qt::white, 90));
        }
        if (end) {
            p.fillRect(QRect(w - 1, 0, 1, 20), SkinShapes::withAlpha(Qt::black, 160));
            p.fillRect(QRect(w - 2, 1, 1, 18), SkinShapes::withAlpha(Qt::black, 70));
        }
        // Each bar of a run keeps a faint divider so bars can be counted.
        if (!end)
            p.fillRect(QRect(w - 1, 3, 1, 14), SkinShapes::withAlpha(Qt::black, 50));
    });
}

QImage volumeIcon()
{
    using namespace skinpalette;
    return paint(19, 9, [](QPainter& p) {
        SkinShapes::fillWithShadow(p, SkinShapes::speaker(QRectF(1, 0.5, 8, 8)), glyph);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(glyph, 1.1, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, so each wave opens 50 degrees above and below
        // the horizontal, facing right. Both rectangles are centred at y = 4.5, the middle of the
        // speaker.
        p.drawArc(QRectF(5, 1.5, 6, 6), -50 * 16, 100 * 16);
        p.drawArc(QRectF(5, -0.5, 10, 10), -50 * 16, 100 * 16);
    });
}

QImage panIcon()
{
    using namespace skinpalette;
    return paint(20, 9, [](QPainter& p) {
        QPainterPath arrows = SkinShapes::triangle(QRectF(1, 1, 5, 7), false);
        arrows = arrows.united(SkinShapes::triangle(QRectF(14, 1, 5, 7), true));
        // The bar fills exactly the space from 6 to 14 between the bases of the two arrows, so the
        // three parts meet without overlapping.
        arrows.addRect(QRectF(6, 4, 8, 1));
        SkinShapes::fillWithShadow(p, arrows, glyph);
        p.setBrush(accent);
        p.drawEllipse(QPointF(10, 4.5), 1.6, 1.6);
    });
}

// The wide form shows a curve with a caption, the narrow pan form only the curve. Both faces have
// alpha 235, so a trace of what lies beneath remains visible.
QImage automationCover(int w, int h, bool over, bool pan)
{
    using namespace skinpalette;
    return paint(w, h, [&](QPainter& p) {
        SkinShapes::panel(
            p, QRectF(0, 0, w, h), 4, SkinShapes::withAlpha(over ? accentDark : raisedLight, 235),
            SkinShapes::withAlpha(over ? SkinShapes::mix(accentDark, deep, 0.4) : base, 235),
            outline);
        // A small automation curve.
        QPainterPath curve;
        // In the narrow form the curve spans the width less 4 pixels on each side, 4 to 23 for w =
        // 27. In the wide form it keeps to 8 to 30, and the caption begins at 34.
        const qreal x0 = pan ? 4 : 8;
        const qreal x1 = pan ? w - 4 : 30;
        curve.moveTo(x0, h - 5);
        // The two bends lie at 35 and 65 percent of the span, about 15.7 and 22.3 in the wide
        // form. The dots further down repeat these factors and must move with them.
        curve.lineTo(x0 + (x1 - x0) * 0.35, h - 5);
        curve.lineTo(x0 + (x1 - x0) * 0.65, 5);
        curve.lineTo(x1, 5);
        p.setPen(
            QPen(over ? accentLight : accent, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        // The curve needed a pen and no brush; the dots need the reverse, or they would get an
        // outline in the curve's colour.
        p.setPen(Qt::NoPen);
        p.setBrush(over ? glyphBright : glyph);
        p.drawEllipse(QPointF(x0 + (x1 - x0) * 0.35, h - 5), 1.6, 1.6);
        p.drawEllipse(QPointF(x0 + (x1 - x0) * 0.65, 5), 1.6, 1.6);
        if (!pan)
            SkinShapes::drawText(p, QRectF(34, 0, w - 38, h), Qt::AlignCenter,
                                 QStringLiteral("AUTO"), 9, true, over ? glyphBright : glyph);
    });
}

QImage tuningFork()
{
    using namespace skinpalette;
    return paint(12, 17, [](QPainter& p) {
        QPainterPath fork;
        fork.moveTo(3, 1);
        fork.lineTo(3, 8);
        fork.quadTo(3, 11, 6, 11);
        fork.quadTo(9, 11, 9, 8);
        fork.lineTo(9, 1);
        // The fork is an open U drawn as a centre line. Stroking it turns it into an outline that
        // can be united with the stem, so both share one shadow.
        QPainterPath shape = SkinShapes::strokeOf(fork, 1.8);
        QPainterPath stem;
        stem.addRoundedRect(QRectF(5.1, 10.5, 1.8, 6), 0.9, 0.9);
        SkinShapes::fillWithShadow(p, shape.united(stem), glyph);
    });
}

QImage statusLed(const QColor& colour)
{
    return paint(12, 12, [&](QPainter& p) {
        QRadialGradient g(QPointF(6, 5), 6);
        g.setColorAt(0, SkinShapes::mix(colour, Qt::white, 0.6));
        g.setColorAt(0.55, colour);
        g.setColorAt(1, SkinShapes::mix(colour, Qt::black, 0.4));
        // The rim is a darkened form of the lamp's own colour, unlike led, which uses the common
        // outline colour.
        p.setPen(QPen(SkinShapes::mix(colour, Qt::black, 0.6), 1));
        p.setBrush(g);
        p.drawEllipse(QPointF(6, 6), 4.5, 4.5);
    });
}

// The text takes the darkest panel tone, so the tag colour has to be a light one for the 8 pixel
// letters to stay readable.
QImage statusTag(const QString& text, const QColor& colour)
{
    using namespace skinpalette;
    return paint(37, 9, [&](QPainter& p) {
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, 37, 9), 2, 2);
        SkinShapes::drawText(p, QRectF(0, 0, 37, 9), Qt::AlignCenter, text, 8, true, deep);
    });
}

QImage meter(bool background)
{
    using namespace skinpalette;
    return paint(79, 4, [&](QPainter& p) {
        // The background is a plain dark trough of the same size as the level picture, so it
        // returns before the coloured scale is drawn.
        if (background) {
            p.fillRect(QRect(0, 0, 79, 4), deep);
            p.fillRect(QRect(0, 3, 79, 1), SkinShapes::withAlpha(Qt::white, 18));
            return;
        }
        QLinearGradient g(0, 0, 79, 0);
        g.setColorAt(0, solo);
        g.setColorAt(0.7, warn);
        g.setColorAt(1, danger);
        p.fillRect(QRect(0, 0, 79, 4), g);
        // A dark line at every fourth column, from 3 to 75, divides the 79 pixels into 20 blocks
        // of 3: 20 * 3 + 19 lines = 79.
        for (int x = 3; x < 79; x += 4)
            p.fillRect(QRect(x, 0, 1, 4), SkinShapes::withAlpha(Qt::black, 110));
    });
}

// Small instrument pictures of the track rows, 24 x 16.
using IconBody = std::function<void(QPainter&)>;

// Both bodies are placed for the 24 x 16 instrument canvas, with the neck side at the right. scale
// stretches only the larger ellipse of the acoustic body and has no effect on the electric one.
QPainterPath guitarBody(qreal scale, bool electric)
{
    QPainterPath body;
    if (electric) {
        body.moveTo(2, 8);
        body.cubicTo(2, 3, 6, 2.5, 8, 4);
        body.cubicTo(9, 2, 11, 2.5, 11.5, 4.5);
        body.cubicTo(12.5, 6.5, 12.5, 9.5, 11.5, 11.5);
        body.cubicTo(11, 13.5, 8.5, 14, 8, 12);
        body.cubicTo(6, 13.5, 2, 13, 2, 8);
    } else {
        body.addEllipse(QRectF(1.5, 4, 7 * scale, 8.5));
        body.addEllipse(QRectF(6.5, 5, 6, 6.5));
    }
    return body.simplified();
}

QImage instrumentIcon(const IconBody& body)
{
    return paint(24, 16, body);
}

// bass lengthens the neck by 2 and moves the head along with it, to 23.5, still inside the 24
// pixel picture. It changes the body colour only together with electric.
void drawGuitar(QPainter& p, bool electric, bool bass)
{
    using namespace skinpalette;
    const QColor bodyColour = electric ? (bass ? master : danger) : QColor(0xD9, 0x9A, 0x4E);
    QPainterPath neck;
    neck.addRoundedRect(QRectF(11, 7, bass ? 11 : 9, 2), 0.8, 0.8);
    QPainterPath head;
    head.addRoundedRect(QRectF(bass ? 20.5 : 18.5, 6, 3, 4), 1, 1);
    SkinShapes::fillWithShadow(p, guitarBody(1.0, electric), bodyColour);
    // Painted after the body, so the neck lies on top of it where the two overlap.
    SkinShapes::fillWithShadow(p, neck.united(head), wood.lighter(170));
    p.setBrush(electric ? deep : wood);
    if (electric)
        p.drawRect(QRectF(5, 6.8, 1.3, 2.4));
    else
        p.drawEllipse(QPointF(8.5, 8), 1.7, 1.7);
    p.setPen(QPen(SkinShapes::withAlpha(Qt::white, 160), 0.5));
    // The string lies at y = 8, the middle of the neck, which runs from 7 to 9. It is drawn last
    // so that it passes over the body and the sound hole.
    p.drawLine(QPointF(4, 8), QPointF(bass ? 21 : 19, 8));
}

} // namespace

// Adds the pictures one after another, in no order that the drawing depends on. The file names and
// sizes are the contract with whoever loads the skin, so changing either affects users of the
// pictures.
void TracksPanelImages::render(ImageSink& sink)
{
    using namespace skinpalette;
    // Puts the tracks prefix in front of the name, so the calls below give bare file names.
    auto add = [&](const QString& name, const QImage& image) { sink.add(kTracks + name, image); };

    // Tool bar buttons (15 x 14): reset solo, reset mute, reset view.
    const std::pair<const char*, State> states[] = {
        {"", State::Normal}, {"_over", State::Over}, {"_clicked", State::Pressed}};
    // The suffix fills the %1 of the name, so the three rounds give solo.png, solo_over.png and
    // solo_clicked.png, and likewise for the other two buttons.
    for (const auto& [suffix, state] : states) {
        add(QStringLiteral("solo%1.png").arg(QLatin1String(suffix)),
            letterButton(QStringLiteral("S"), state, solo));
        add(QStringLiteral("mute%1.png").arg(QLatin1String(suffix)),
            letterButton(QStringLiteral("M"), state, mute));
        add(QStringLiteral("view_top%1.png").arg(QLatin1String(suffix)), eyeHeaderButton(state));
    }
    // Row buttons.
    add("dot_select.png", led(false, solo));
    // A lit lamp in the solo colour is the solo mark and one in the mute colour the mute mark.
    add("dot_green_selected.png", led(true, solo));
    add("dot_selected.png", led(true, mute));
    add("view.png", eyeButton(State::Normal, true, 15, 14));
    add("view_off.png", eyeButton(State::Normal, false, 15, 14));
    add("trackview_warning_icon.png", warningIcon());
    for (bool current : {true, false}) {
        // The current row goes by the name light, all other rows by dark.
        const QString kind = current ? QStringLiteral("light") : QStringLiteral("dark");
        add(QStringLiteral("trackview_%1_left_bg.png").arg(kind), rowSlice(10, current, -1));
        add(QStringLiteral("trackview_%1_mid_bg.png").arg(kind), rowSlice(10, current, 0));
        add(QStringLiteral("trackview_%1_right_bg.png").arg(kind), rowSlice(10, current, 1));
    }
    // Volume slider and knobs.
    add("slider_bg.png", sliderGroove());
    add("slider_handle.png", sliderHandle());
    add("slider_inner_normal.png", sliderFill(accent));
    add("slider_inner_master.png", sliderFill(master));
    // Sizes are side and frame count: 16 x 960 here, and 19 x 1197 for the disabled knob with its
    // 63 frames. Code that picks a frame has to use the same count as the strip.
    add("potard_pan.png", knobStrip(16, 60, true, accent));
    add("potard_disabled.png", knobStrip(19, 63, false, glyphDim));
    sink.add(QStringLiteral("knobs/icons/kv6/wyn/knobs/knob_27.png"),
             knobStrip(27, 60, true, accent));

    // Master row.
    const QColor masterTop = SkinShapes::mix(raisedLight, master, 0.06);
    const QColor masterBottom = SkinShapes::mix(base, master, 0.03);
    QImage masterLeft = strip(10, 22, masterTop, masterBottom, 0, outline);
    {
        // The inner block ends the painter before the picture is handed on, so no painting is
        // still active on it at that point.
        QPainter p(&masterLeft);
        // Like the mark of the current row, the bar stops one pixel short of the 22 high slice to
        // leave the border line whole.
        p.fillRect(QRect(0, 0, 3, 21), master);
    }
    add("master_track_left_bg.png", masterLeft);
    add("master_track_mid_bg.png", strip(10, 22, masterTop, masterBottom, 0, outline));
    add("master_track_right_bg.png", strip(10, 22, masterTop, masterBottom, 0, outline));
    sink.add(QStringLiteral("icons/kv6/mastering/diapason.png"), tuningFork());

    // Tool bar of the column and ruler of the bar overview.
    add("header_bg.png", strip(18, 18, raisedLight, raised, 0, outline));
    add("header_bg_left.png", strip(16, 19, raisedLight, raised, 0, outline));
    // Painted by hand because it needs a dark line down its right side with a faint light one next
    // to it, which strip does not draw.
    add("header_bg_right.png", paint(16, 19, [](QPainter& p) {
            QLinearGradient g(0, 0, 0, 19);
            g.setColorAt(0, raisedLight);
            g.setColorAt(1, raised);
            p.fillRect(QRect(0, 0, 16, 19), g);
            p.fillRect(QRect(0, 18, 16, 1), outline);
            p.fillRect(QRect(15, 0, 1, 19), outline);
            p.fillRect(QRect(14, 1, 1, 17), SkinShapes::withAlpha(Qt::white, 22));
        }));
    add("volume.png", volumeIcon());
    add("pan.png", panIcon());
    add("separator.png", paint(1, 13, [](QPainter& p) {
            p.fillRect(QRect(0, 0, 1, 13), SkinShapes::withAlpha(Qt::white, 70));
        }));
    add("tracksbag_bottom_left_bg.png", strip(10, 16, raised, deep, -1, outline));
    add("tracksbag_bottom_mid_bg.png", strip(10, 16, raised, deep, 0, outline));
    add("tracksbag_bottom_right_bg.png", strip(10, 16, raised, deep, 1, outline));

    // Bar overview cells and runs.
    for (bool hl : {false, true}) {
        // Goes into the middle of the name, giving barsbag_bg_left.png and
        // barsbag_highlight_bg_left.png.
        const QString h = hl ? QStringLiteral("highlight_") : QString();
        // The first cell is 25 wide and the others 24. A run that starts in the first cell
        // therefore has its own 25 wide picture, bar_most_left.
        add(QStringLiteral("barsbag_%1bg_left.png").arg(h), barCell(25, 22, hl));
        add(QStringLiteral("barsbag_%1bg_mid.png").arg(h), barCell(24, 22, hl));
        add(QStringLiteral("barsbag_%1bar_most_left.png").arg(h), barRun(25, true, false, hl));
        add(QStringLiteral("barsbag_%1bar_left.png").arg(h), barRun(24, true, false, hl));
        add(QStringLiteral("barsbag_%1bar_mid.png").arg(h), barRun(24, false, false, hl));
        add(QStringLiteral("barsbag_%1bar_right.png").arg(h), barRun(24, false, true, hl));
    }
    add("markers_bg_left.png", strip(3, 21, raised, base, -1, outline));
    add("markers_bg_middle.png", strip(10, 21, raised, base, 0, outline));
    add("markers_bg_right.png", strip(3, 21, raised, base, 1, outline));

    // Automation covers of the mixer controls.
    add("gv_automations.png", automationCover(92, 17, false, false));
    add("gv_automations_over.png", automationCover(92, 17, true, false));
    add("gv_pan.png", automationCover(27, 17, false, true));
    add("gv_pan_over.png", automationCover(27, 17, true, true));

    // Effect level meters.
    sink.add(QStringLiteral("DevirozoSliderModifier/icons/kv6/wyn/vu_track.png"), meter(false));
    sink.add(QStringLiteral("DevirozoSliderModifier/icons/kv6/wyn/vu_bg_track.png"), meter(true));

    // Status bar.
    const QString status = QStringLiteral("icons/kv6/status_bar/");
    sink.add(status + "statusbar_green.png", statusLed(solo));
    sink.add(status + "statusbar_orange.png", statusLed(mute));
    sink.add(status + "statusbar_wyn.png", statusTag(QStringLiteral("WYN"), accent));
    sink.add(status + "statusbar_midi.png", statusTag(QStringLiteral("MIDI"), master));
    sink.add(status + "statusbar_separator.png", paint(2, 20, [](QPainter& p) {
                 // A dark line next to a light one looks like an engraved groove. Both leave 2
                 // pixels free at the top and bottom.
                 p.fillRect(QRect(0, 2, 1, 16), SkinShapes::withAlpha(Qt::black, 90));
                 p.fillRect(QRect(1, 2, 1, 16), SkinShapes::withAlpha(Qt::white, 150));
             }));

    // Instrument pictures of the rows.
    const QStringList& names = SkinResources::instrumentIconNames();
    // Paired with the names purely by position, so this list must follow the order of
    // instrumentIconNames. A swapped pair would go unnoticed, since only the number of entries is
    // checked.
    const IconBody bodies[] = {
        [](QPainter& p) { drawGuitar(p, false, false); },
        [](QPainter& p) { drawGuitar(p, true, false); },
        [](QPainter& p) { drawGuitar(p, true, true); },
        [](QPainter& p) { // piano keys
            p.setPen(QPen(outline, 1));
            p.setBrush(paper);
            p.drawRoundedRect(QRectF(1.5, 2.5, 21, 11), 1.5, 1.5);
            // Six lines at x = 4.5 to 19.5 divide the 21 pixel keyboard into seven white keys of
            // 3.
            for (int i = 1; i < 7; ++i)
                p.drawLine(QPointF(1.5 + i * 3, 2.5), QPointF(1.5 + i * 3, 13.5));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            for (int i : {1, 2, 4, 5, 6})
                p.drawRect(QRectF(1.5 + i * 3 - 1, 2.5, 2, 6.5));
        },
        [](QPainter& p) { // drum
            QPainterPath shell;
            shell.addRect(QRectF(3, 6, 18, 7));
            QPainterPath top;
            top.addEllipse(QRectF(3, 3.5, 18, 5));
            SkinShapes::fillWithShadow(p, shell, danger);
            // The drum head is painted after the shell to cover its straight top edge, which makes
            // the shell look round.
            SkinShapes::fillWithShadow(p, top, glyph);
            p.setPen(QPen(stringMetal, 0.8));
            for (int x : {6, 12, 18})
                p.drawLine(QPointF(x, 8.5), QPointF(x, 13));
            p.setPen(QPen(wood.lighter(160), 1.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 4), QPointF(2, 0.5));
            p.drawLine(QPointF(16, 4), QPointF(22, 0.5));
        },
        [](QPainter& p) { // violin
            QPainterPath body;
            body.addEllipse(QRectF(1.5, 4, 6.5, 8));
            body.addEllipse(QRectF(6, 5, 5.5, 6));
            SkinShapes::fillWithShadow(p, body.simplified(), QColor(0xB8, 0x5C, 0x26));
            p.setBrush(deep);
            p.drawRect(QRectF(10, 7.2, 11, 1.6));
            p.drawEllipse(QPointF(21.5, 8), 1.5, 1.5);
            p.setPen(QPen(glyph, 0.8));
            p.drawLine(QPointF(3, 14), QPointF(22, 2.5));
        },
        [](QPainter& p) { // trumpet
            QPainterPath bell;
            bell.moveTo(14, 7);
            bell.lineTo(22, 3);
            bell.lineTo(22, 13);
            bell.lineTo(14, 9);
            bell.closeSubpath();
            QPainterPath tube;
            // The tube is as high as the narrow end of the bell, 7 to 9, and overlaps it by one
            // pixel, so the united outline has no seam.
            tube.addRoundedRect(QRectF(2, 7, 13, 2), 1, 1);
            tube.addRoundedRect(QRectF(6, 9, 6, 3.5), 1.5, 1.5);
            SkinShapes::fillWithShadow(p, bell.united(tube), QColor(0xE8, 0xC0, 0x4A));
            p.setBrush(deep);
            for (int x : {7, 9, 11})
                p.drawRect(QRectF(x, 4.5, 1, 2.5));
        },
        [](QPainter& p) { // flute
            QPainterPath tube;
            tube.addRoundedRect(QRectF(1, 6.5, 22, 3), 1.5, 1.5);
            SkinShapes::fillWithShadow(p, tube, fretMetal);
            p.setBrush(deep);
            for (int x : {6, 10, 13, 16, 19})
                p.drawEllipse(QPointF(x, 8), 0.9, 0.9);
        },
        [](QPainter& p) { // microphone
            QPainterPath mic;
            mic.addRoundedRect(QRectF(9, 1, 6, 8), 3, 3);
            QPainterPath stand;
            // Three separate strokes in one path: the cradle around the microphone, the pole and
            // the foot. strokeOf gives them all the same width and they share one shadow.
            stand.moveTo(7, 6);
            stand.quadTo(7, 11, 12, 11);
            stand.quadTo(17, 11, 17, 6);
            stand.moveTo(12, 11);
            stand.lineTo(12, 14.5);
            stand.moveTo(9, 14.5);
            stand.lineTo(15, 14.5);
            SkinShapes::fillWithShadow(p, mic, glyph);
            SkinShapes::fillWithShadow(p, SkinShapes::strokeOf(stand, 1.2), glyphDim);
        },
        [](QPainter& p) { // synth: a waveform on a panel
            SkinShapes::panel(p, QRectF(1, 2, 22, 12), 2, raisedLight, base, outline);
            QPainterPath wave;
            wave.moveTo(3, 8);
            // Steps of half a pixel run from x = 3 to 21. The sine repeats every 18 steps, or 9
            // pixels, so exactly two waves fit, swinging 3.5 around y = 8.
            for (int i = 0; i <= 36; ++i)
                wave.lineTo(3 + i * 0.5, 8 - 3.5 * qSin(i * M_PI / 9.0));
            p.setPen(QPen(accent, 1.3));
            p.setBrush(Qt::NoBrush);
            p.drawPath(wave);
        },
        [](QPainter& p) { // percussion: a pair of maracas-like shakers
            QPainterPath a;
            a.addEllipse(QRectF(2, 2, 8, 7));
            a.addRoundedRect(QRectF(5.3, 8, 1.5, 7), 0.7, 0.7);
            QPainterPath b;
            b.addEllipse(QRectF(13, 2, 8, 7));
            b.addRoundedRect(QRectF(16.3, 8, 1.5, 7), 0.7, 0.7);
            SkinShapes::fillWithShadow(p, a.simplified(), solo);
            SkinShapes::fillWithShadow(p, b.simplified(), mute);
        },
        [](QPainter& p) { // default: a note
            SkinShapes::fillWithShadow(p, SkinShapes::musicNote(QRectF(6, 1.5, 12, 13)), glyph);
        },
    };
    // Stops the run when the lists differ in length; without this, the loop could read past the
    // end of bodies or leave a picture out. The pictures above have already gone to the sink by
    // then.
    if (names.size() != static_cast<qsizetype>(std::size(bodies)))
        throw std::logic_error("one picture per instrument name is needed");
    for (int i = 0; i < names.size(); ++i)
        add(names[i], instrumentIcon(bodies[i]));
}
