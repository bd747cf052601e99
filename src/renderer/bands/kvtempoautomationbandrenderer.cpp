/*
 * Draws the tempo marks of a whole system in one pass: a note glyph with its value and text, and
 * for linear changes an accel or rall sign and a dashed line up to the next mark.
 * automationsAround() picks the marks, adding a neighbour on either side so that ramps crossing
 * the system's edges are drawn. renderBarElement() walks them, keeping the previous mark and the x
 * its ramp starts from. drawsInBars() tests similar conditions without painting, so the two must
 * change together.
 */
#include "renderer/bands/kvtempoautomationbandrenderer.h"

#include "kv/automation.h"
#include "kv/automationcontainer.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>

int KVTempoAutomationBandRenderer::laneHeight()
{
    return std::max(4 * space(), context()->layoutFont(Tempo, 1.0f).pixelSize());
}

std::vector<const kv::Automation*>
KVTempoAutomationBandRenderer::automationsAround(const kv::MasterTrack& track, int barCount,
                                                 int first, int last)
{
    // Three look-ups in the ordered automations rather than a walk through all of them: a
    // system asks for its own few marks whatever the score holds.
    const int lastBar = barCount - 1;
    if (lastBar < 0)
        return {};
    const kv::AutomationContainer& all = track.automations();
    std::vector<const kv::Automation*> result;
    // Looks up the mark in force when the range begins. With 20 bars and a system over bars 4 to
    // 7, it is asked for at the end of bar 3, and the following mark from the start of bar 8.
    if (first > 0) {
        if (const kv::Automation* before =
                all.activeAutomation(kv::Automation::Tempo, std::min(first - 1, lastBar), 1.0))
            result.push_back(before);
    }
    for (const kv::Automation* a :
         all.automations(std::max(first, 0), std::min(last, lastBar), kv::Automation::Tempo))
        result.push_back(a);
    if (last < lastBar) {
        const kv::Automation* after =
            all.nextAutomation(kv::Automation::Tempo, std::max(last + 1, 0), 0.0);
        if (after && after->index() <= lastBar)
            result.push_back(after);
    }
    return result;
}

// Compares stored values and units separately, so 60 in half notes and 120 in quarters count as a
// change although they are equally fast.
bool KVTempoAutomationBandRenderer::tempoChanges(
    const std::vector<const kv::Automation*>& automations)
{
    if (automations.size() < 2)
        return false;
    const kv::Automation& first = *automations.front();
    for (const kv::Automation* other : automations) {
        if (other->unit() != first.unit() || other->text() != first.text() ||
            other->value() != first.value())
            return true;
    }
    return false;
}

// A ramp from a visible mark counts without a check of its bars, so the list should hold no more
// than the neighbours automationsAround adds.
bool KVTempoAutomationBandRenderer::drawsInBars(
    const std::vector<const kv::Automation*>& automations, int first, int last)
{
    const kv::Automation* previous = nullptr;
    for (const kv::Automation* a : automations) {
        const bool inBars = a->index() >= first && a->index() <= last;
        if (previous && previous->isLinear()) {
            // A ramp from the previous mark: its sign and dashed line.
            const float from = float(previous->value()) * unitFactor(previous->unit());
            const float to = float(a->value()) * unitFactor(a->unit());
            const bool initial = previous->index() == 0 && previous->position() == 0.0;
            if (previous->isVisible() && (to != from || !initial))
                return true;
            if (inBars && a->isVisible())
                return true;
        } else if (inBars && a->isVisible() && !(a->index() == 0 && a->position() == 0.0)) {
            // The condition leaves out a mark at the very start of the score, for which
            // renderBarElement draws no label either.
            return true;
        }
        previous = a;
    }
    return false;
}

// Brings values of different units to one scale for comparison: 60 at unit 4 and 120 at unit 2
// both give 120. A unit outside 0 to 5 gives 0.
float KVTempoAutomationBandRenderer::unitFactor(int unit)
{
    constexpr float factors[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f};
    return unit >= 0 && unit < 6 ? factors[unit] : 0.0f;
}

void KVTempoAutomationBandRenderer::renderBarElement(KVPainter* painter, int, int y, int, int,
                                                     int bar, int, int)
{
    SystemContext* sys = system();
    const kv::MasterTrack* master = masterTrack();
    // The first bar's call draws for all bars; the others would paint the same marks again.
    if (!sys || !master || bar != sys->firstBar())
        return;
    RenderContext* r = context();
    const int first = sys->firstBar();
    const int last = sys->lastBar();
    const kv::ScoreView* view = sys->scoreView();
    const kv::Score* score = view ? view->parentScore() : nullptr;
    const int barCount = score ? score->barCount() : 0;
    const std::vector<const kv::Automation*> automations =
        automationsAround(*master, barCount, first, last);
    const int w = space();
    const int yb = y + 2 * w;
    const int i = (2 * w) / 3;
    const int u = std::max(1, r->dpi().width() / 96);

    painter->setRenderHint(QPainter::Antialiasing, true);
    int gx = sys->barX(first);
    const kv::Automation* previous = nullptr;
    bool labelDrawn = false;
    bool labelHasText = false;
    // Width to step over when a ramp starts at a label; gx holds the x at which that ramp starts.
    int tw = 0;
    for (const kv::Automation* a : automations) {
        const int n = a->index();
        const bool inSystem = n >= first && n <= last;
        // A mark before the system starts its ramp at the left edge; one after it ends the ramp at
        // the right edge.
        int ax = 0;
        if (inSystem) {
            const kv::MasterBar* mb = masterBar(n);
            const utils::rational duration = mb ? mb->theoricDuration() : utils::rational(1);
            // Turns the position into a fraction of the bar, cut to hundredths: 0.5 in a bar of
            // 3/4 gives 150/400, which is 3/8.
            const int num = int(a->position() * duration.numerator() * 100);
            ax = r->xAtPosition(0, n, utils::rational(num, duration.denominator() * 100));
        } else if (n < first) {
            ax = sys->barX(first);
        } else {
            ax = sys->barX(last) + sys->barWidth(last);
        }

        if (previous && previous->isLinear()) {
            const float vp = float(previous->value()) * unitFactor(previous->unit());
            const float va = float(a->value()) * unitFactor(a->unit());
            if (va != vp) {
                const int sign = va > vp ? Glyph::accel : Glyph::rall;
                painter->setPen(Qt::black);
                if (labelDrawn)
                    gx += tw;
                // After a label with text of its own, no sign is drawn.
                if (!labelHasText && previous->isVisible()) {
                    const QRectF ink = r->glyphInkRect(1.0f, unsigned(sign));
                    painter->drawGlyphAt(r, 1.0f, sign, gx, yb - ink.height() / 2 + i, false);
                    // Moves the start of the dashes past the sign and half a space.
                    gx = int(w / 2.0 + ink.width() + gx);
                }
            }
            if (va != vp || previous->index() != 0 || previous->position() != 0.0) {
                painter->setRenderHint(QPainter::Antialiasing, false);
                if (previous->isVisible() && gx < ax - w) {
                    QPainterPath line;
                    line.moveTo(gx, yb + i);
                    line.lineTo(ax - w, yb + i);
                    QPainterPathStroker stroker;
                    stroker.setWidth(0.1);
                    // Dash lengths count in units of the stroke width, so 40 times 0.1 gives
                    // dashes and gaps of 4 when u is 1, and of 8 at 192 dpi.
                    stroker.setDashPattern({qreal(40 * u), qreal(40 * u)});
                    painter->drawPath(stroker.createStroke(line));
                }
                painter->setRenderHint(QPainter::Antialiasing, true);
            }
        } else if (!inSystem || (n == 0 && a->position() == 0.0)) {
            // No ramp leads here, so this mark gets no label and only sets where a following ramp
            // starts.
            labelDrawn = false;
            previous = a;
            gx = ax;
            continue;
        }

        if (!inSystem) {
            labelDrawn = false;
        } else {
            drawLabel(painter, *a, ax, yb);
            labelDrawn = true;
            const QString text = labelText(*a);
            tw = int(r->textRect(Tempo, 1.0f, text).width() + 2 * w);
            labelHasText = !a->text().empty();
        }
        previous = a;
        gx = ax;
    }
}

QString KVTempoAutomationBandRenderer::labelText(const kv::Automation& automation)
{
    // The value is cut, not rounded: 92.7 shows as 92. The text goes in last, so a place marker
    // such as %1 inside it stays as written.
    const QString text = QString::fromStdString(automation.text());
    return QStringLiteral("= %1%2%3")
        .arg(int(automation.value()), 0, 10)
        .arg(text.isEmpty() ? QString() : QStringLiteral(" "))
        .arg(text);
}

void KVTempoAutomationBandRenderer::drawLabel(KVPainter* painter, const kv::Automation& a, int ax,
                                              int yb)
{
    RenderContext* r = context();
    const int w = space();
    const int unit = a.unit();
    const int glyph = unit >= kv::Automation::HalfUnit ? Glyph::half : Glyph::quarter;
    const bool dotted =
        unit == kv::Automation::DottedQuarterUnit || unit == kv::Automation::DottedHalfUnit;
    const QPointF anchor = r->glyphRightAnchor(1.0f, unsigned(glyph));
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Visibility is tested at each drawing step; the x positions are worked out either way.
    const bool visible = a.isVisible();
    if (visible)
        painter->drawGlyphAt(r, 1.0f, glyph, ax, yb + w, false);
    double sx = ax - 0.5 + anchor.x();
    const double sy = yb + w + anchor.y();
    // The stem runs up 2 * w from the head's right anchor; the negative height makes the rectangle
    // grow upwards from sy.
    if (visible) {
        if (r->zoom() <= 1.0f)
            painter->drawLine(QPointF(sx, sy), QPointF(sx, sy - 2 * w));
        else
            painter->fillRect(QRectF(sx, sy, 1.0, -2.0 * w), QBrush(Qt::black));
    }
    if (unit == kv::Automation::EighthUnit) {
        if (visible)
            painter->drawGlyphAt(r, 1.0f, Glyph::flag, sx, sy - 2 * w, false);
        // Keeps the text clear of the flag.
        sx += w;
    }
    if (dotted) {
        if (visible)
            painter->drawGlyphAt(r, 1.0f, Glyph::augmentationDot, ax + w, yb + w, false);
        sx += w;
    }
    r->applyFont(Tempo, painter, 1.0f);
    if (visible)
        painter->drawText(QPointF(sx + w / 2.0, sy), labelText(a));
}
