/*
 * Stateless drawing helpers that give the skin pictures a common look. A picture starts as a
 * transparent canvas, a painter on it goes through prepare, and the other helpers then paint faces
 * or return glyph outlines as paths. The path builders touch no painter, so a caller can unite,
 * cut or stroke an outline before filling it, often through fillWithShadow. Helpers that paint
 * save and restore the painter, so their pens, brushes and clips do not leak into the caller's
 * next step. The one piece of shared state is the font family name cached by sansFamily.
 */
#include "skinshapes.h"

#include "skinpalette.h"

#include <QFont>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <stdexcept>

using State = SkinShapes::State;

// The fill is required because a new QImage holds uninitialised pixels. Areas nobody paints
// therefore stay fully transparent.
QImage SkinShapes::canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Unlike the painting helpers, this changes the painter for good. It drops the default black pen
// so fills get no outline; code that draws lines must set its own pen afterwards.
void SkinShapes::prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setPen(Qt::NoPen);
}

// Replaces the alpha (0 to 255) instead of scaling it, so any transparency the colour already had
// is lost.
QColor SkinShapes::withAlpha(const QColor& colour, int alpha)
{
    QColor c = colour;
    c.setAlpha(alpha);
    return c;
}

// Linear blend of all four channels, alpha included: t = 0 gives a, t = 1 gives b, and channels
// 0.2 and 0.8 at t = 0.25 give 0.35. Nothing is clamped, so t must stay within 0 to 1.
QColor SkinShapes::mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

void SkinShapes::panel(QPainter& painter, const QRectF& rect, qreal radius, const QColor& top,
                       const QColor& bottom, const QColor& border)
{
    painter.save();
    // A one-pixel pen is centred on its path, so the half-pixel inset makes the border cover whole
    // pixels. A 15 x 14 rect at the origin is outlined from 0.5 to 14.5 and from 0.5 to 13.5.
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setBrush(fill);
    painter.setPen(QPen(border, 1));
    painter.drawRoundedRect(r, radius, radius);
    // Top light: a thin bright line just inside the border.
    painter.setClipRect(QRectF(rect.left(), rect.top() + 1, rect.width(), 1));
    // A complete inner outline is drawn, but the clip lets only its top row through, so the light
    // follows the corners without showing on the sides or bottom.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(Qt::white, 40), 1));
    painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter.restore();
}

// The state picks the gradient first and the checked tint is blended over it, so a checked button
// still reacts to hover and press.
void SkinShapes::buttonFace(QPainter& painter, const QRectF& rect, qreal radius, State state,
                            bool checked)
{
    using namespace skinpalette;
    QColor top = raisedLight;
    QColor bottom = raised;
    if (state == State::Over) {
        top = mix(raisedLight, glyph, 0.18);
        bottom = mix(raised, glyph, 0.12);
    } else if (state == State::Pressed) {
        top = deep;
        bottom = base;
    }
    // The pressed weights are lower so that a checked button keeps more of its dark, sunken
    // gradient while held down.
    if (checked) {
        top = mix(top, accentDark, state == State::Pressed ? 0.35 : 0.55);
        bottom = mix(bottom, accentDark, state == State::Pressed ? 0.25 : 0.45);
    }
    panel(painter, rect, radius, top, bottom, outline);
}

void SkinShapes::lcdPill(QPainter& painter, const QRectF& rect, State state, bool caret)
{
    using namespace skinpalette;
    painter.save();
    QColor top = lcdTop;
    QColor bottom = lcdBottom;
    if (state == State::Over) {
        top = mix(lcdTop, Qt::white, 0.6);
        bottom = mix(lcdBottom, Qt::white, 0.35);
    } else if (state == State::Pressed) {
        // Pressed turns the gradient round: the darker tone moves to the top and the light one to
        // the bottom, which reads as sunken.
        top = mix(lcdBottom, lcdBorder, 0.25);
        bottom = lcdTop;
    }
    const qreal radius = rect.height() / 2.0 - 1;
    panel(painter, rect, radius, top, bottom, lcdBorder);
    if (state == State::Pressed) {
        // Inner shadow along the top edge.
        painter.setClipRect(rect.adjusted(1, 1, -1, -rect.height() / 2));
        painter.setPen(QPen(withAlpha(Qt::black, 60), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
        // The shadow's clip ends at the middle of the pill, so leaving it on would cut off the
        // lower part of the caret.
        painter.setClipping(false);
    }
    if (caret) {
        // The caret is 6 pixels wide around this centre, so it covers 9.5 to 3.5 pixels left of
        // the right edge. Text in the pill has to end before that.
        const qreal cx = rect.right() - 6.5;
        const qreal cy = rect.center().y() + 0.5;
        QPainterPath p;
        p.moveTo(cx - 3, cy - 1.5);
        p.lineTo(cx + 3, cy - 1.5);
        p.lineTo(cx, cy + 2);
        p.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(state == State::Over ? glyphDark : mix(glyphDark, lcdBorder, 0.3));
        painter.drawPath(p);
    }
    painter.restore();
}

// The shadow is the same path in translucent black, one pixel lower, painted first so the glyph
// covers all but its lower rim. Leave a spare pixel row below the path or the shadow is cut off.
void SkinShapes::fillWithShadow(QPainter& painter, const QPainterPath& path, const QColor& colour)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::black, 110));
    painter.drawPath(path.translated(0, 1));
    painter.setBrush(colour);
    painter.drawPath(path);
    painter.restore();
}

// Checked outranks the state, so a checked glyph looks the same pressed as at rest. An unchecked
// glyph takes the accent while pressed.
QColor SkinShapes::glyphColour(State state, bool checked)
{
    using namespace skinpalette;
    if (checked)
        return state == State::Over ? accentLight : accent;
    switch (state) {
    case State::Over:
        return glyphBright;
    case State::Pressed:
        return accent;
    case State::Normal:
        break;
    }
    return glyph;
}

QPainterPath SkinShapes::triangle(const QRectF& box, bool pointingRight)
{
    QPainterPath p;
    if (pointingRight) {
        p.moveTo(box.left(), box.top());
        p.lineTo(box.right(), box.center().y());
        p.lineTo(box.left(), box.bottom());
    } else {
        p.moveTo(box.right(), box.top());
        p.lineTo(box.left(), box.center().y());
        p.lineTo(box.right(), box.bottom());
    }
    p.closeSubpath();
    return p;
}

// The corner radius follows the shorter side, so a 4 x 12 bar gets a radius of 1.2 and keeps its
// straight edges.
QPainterPath SkinShapes::roundedBar(const QRectF& box)
{
    QPainterPath p;
    const qreal r = qMin(box.width(), box.height()) * 0.3;
    p.addRoundedRect(box, r, r);
    return p;
}

// Turns a centre line into a fillable outline, so that lines can be united with other shapes and
// given a shadow. The result reaches half the width beyond the path on all sides.
QPainterPath SkinShapes::strokeOf(const QPainterPath& path, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

QPainterPath SkinShapes::loopArrows(const QRectF& box, qreal stroke)
{
    // Two half-rounded rails, each ending in an arrow head: the usual repeat sign.
    const qreal h = box.height();
    // Half the height between the rail centre lines, so each end is an exact half circle: height
    // 12 and stroke 2 give r = 5.
    const qreal r = h / 2.0 - stroke / 2.0;
    const QRectF inner = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPainterPath rail;
    rail.moveTo(inner.center().x() + r * 0.2, inner.top());
    rail.lineTo(inner.right() - r, inner.top());
    // Qt counts angles anticlockwise from three o'clock, so 90 with a sweep of -180 runs clockwise
    // from the top over the right side to the bottom.
    rail.arcTo(QRectF(inner.right() - 2 * r, inner.top(), 2 * r, 2 * r), 90, -180);
    rail.lineTo(inner.center().x() + r * 0.6, inner.bottom());
    QPainterPath rail2;
    rail2.moveTo(inner.center().x() - r * 0.2, inner.bottom());
    rail2.lineTo(inner.left() + r, inner.bottom());
    rail2.arcTo(QRectF(inner.left(), inner.top(), 2 * r, 2 * r), 270, -180);
    rail2.lineTo(inner.center().x() - r * 0.6, inner.top());
    QPainterPath result = strokeOf(rail, stroke).united(strokeOf(rail2, stroke));
    // Half the height of an arrow head. The heads sit on the rail centre lines and so stick out of
    // the box by 0.95 of the stroke above and below; callers need that margin.
    const qreal a = stroke * 1.45;
    QPainterPath head1; // on the bottom rail, pointing left
    const QPointF p1(inner.center().x() + r * 0.2, inner.bottom());
    head1.moveTo(p1.x() - a, p1.y());
    head1.lineTo(p1.x() + a * 0.7, p1.y() - a);
    head1.lineTo(p1.x() + a * 0.7, p1.y() + a);
    head1.closeSubpath();
    QPainterPath head2; // on the top rail, pointing right
    const QPointF p2(inner.center().x() - r * 0.2, inner.top());
    head2.moveTo(p2.x() + a, p2.y());
    head2.lineTo(p2.x() - a * 0.7, p2.y() - a);
    head2.lineTo(p2.x() - a * 0.7, p2.y() + a);
    head2.closeSubpath();
    return result.united(head1).united(head2);
}

QPainterPath SkinShapes::eye(const QRectF& box)
{
    QPainterPath outer;
    const QPointF l(box.left(), box.center().y());
    const QPointF r(box.right(), box.center().y());
    outer.moveTo(l);
    // A quadratic curve rises only halfway to its control point. For a box 8 high the point is 6
    // above the centre and the lid peaks at 3, so the outline stays inside the box.
    outer.quadTo(QPointF(box.center().x(), box.top() - box.height() * 0.25), r);
    outer.quadTo(QPointF(box.center().x(), box.bottom() + box.height() * 0.25), l);
    outer.closeSubpath();
    QPainterPath pupil;
    const qreal pr = box.height() * 0.3;
    pupil.addEllipse(box.center(), pr, pr);
    QPainterPath inner;
    const QRectF ib = box.adjusted(box.width() * 0.12, box.height() * 0.2, -box.width() * 0.12,
                                   -box.height() * 0.2);
    inner.moveTo(ib.left(), ib.center().y());
    inner.quadTo(QPointF(ib.center().x(), ib.top() - ib.height() * 0.2),
                 QPointF(ib.right(), ib.center().y()));
    inner.quadTo(QPointF(ib.center().x(), ib.bottom() + ib.height() * 0.2),
                 QPointF(ib.left(), ib.center().y()));
    inner.closeSubpath();
    // Cutting out the inner shape leaves a ring for the lids, and the pupil is added last so the
    // cut cannot remove it.
    return outer.subtracted(inner).united(pupil);
}

// The cone ends at 62 percent of the width, which leaves the right part of the box free for sound
// waves.
QPainterPath SkinShapes::speaker(const QRectF& box)
{
    QPainterPath p;
    const qreal w = box.width();
    const qreal h = box.height();
    p.moveTo(box.left(), box.top() + h * 0.32);
    p.lineTo(box.left() + w * 0.28, box.top() + h * 0.32);
    p.lineTo(box.left() + w * 0.62, box.top());
    p.lineTo(box.left() + w * 0.62, box.bottom());
    p.lineTo(box.left() + w * 0.28, box.top() + h * 0.68);
    p.lineTo(box.left(), box.top() + h * 0.68);
    p.closeSubpath();
    return p;
}

QPainterPath SkinShapes::musicNote(const QRectF& box)
{
    // A pair of beamed eighth notes.
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal headW = w * 0.36;
    const qreal headH = h * 0.26;
    QPainterPath p;
    QPainterPath head1;
    head1.addEllipse(QRectF(box.left(), box.bottom() - headH, headW, headH));
    QPainterPath head2;
    // The second head sits 0.12 of the height above the first, the same amount by which the beam
    // climbs to the right.
    head2.addEllipse(QRectF(box.right() - headW, box.bottom() - headH - h * 0.12, headW, headH));
    const qreal stem = qMax(1.0, w * 0.1);
    QPainterPath stems;
    stems.addRect(
        QRectF(box.left() + headW - stem, box.top() + h * 0.18, stem, h * 0.82 - headH / 2));
    stems.addRect(
        QRectF(box.right() - stem, box.top() + h * 0.06, stem, h * 0.82 - headH / 2 - h * 0.12));
    QPainterPath beam;
    beam.moveTo(box.left() + headW - stem, box.top() + h * 0.18);
    beam.lineTo(box.right(), box.top() + h * 0.06);
    beam.lineTo(box.right(), box.top() + h * 0.06 + h * 0.2);
    beam.lineTo(box.left() + headW - stem, box.top() + h * 0.38);
    beam.closeSubpath();
    p = head1.united(head2).united(stems).united(beam);
    return p;
}

QPainterPath SkinShapes::chevronDown(const QRectF& box, qreal stroke)
{
    QPainterPath p;
    p.moveTo(box.left(), box.top());
    p.lineTo(box.center().x(), box.bottom());
    p.lineTo(box.right(), box.top());
    return strokeOf(p, stroke);
}

QString SkinShapes::sansFamily()
{
    static QString family;
    // The fonts are registered on the first call only. A QGuiApplication must exist by then, as
    // Qt's font database requires.
    if (family.isEmpty()) {
        const char* files[] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"};
        // Both faces are registered so that bold text uses the real bold cut. They share one
        // family name, so it does not matter which file sets it last.
        for (const char* file : files) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            if (id < 0)
                throw std::runtime_error(std::string("font not found: ") + file +
                                         " (install fonts-liberation2)");
            family = QFontDatabase::applicationFontFamilies(id).value(0);
        }
    }
    return family;
}

void SkinShapes::drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                          qreal pixelSize, bool bold, const QColor& colour)
{
    painter.save();
    QFont font(sansFamily());
    // Qt takes whole pixel sizes only, so fractions are rounded: 8.5 becomes 9.
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
    painter.restore();
}
