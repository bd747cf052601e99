/*
 * Draws the whammy bar movement of a beat as lines in a row eight spaces high. renderBeatElement
 * looks up the beat, walks forward to find where the movement ends, then draws one of five shapes
 * by type. valueY turns values into heights and valueText into labels. The walk stays within the
 * system, and a movement that goes on past it is drawn up to the right edge of the last bar.
 */
#include "renderer/bands/kvwholewhammybarbandrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/score.h"
#include "kv/scoremodelindex.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QPen>

#include <cmath>
#include <cstdlib>

// Drops the sign and rounds down to a quarter: -160 becomes 150 and reads "1½". Anything under 25
// gives an empty text.
QString KVWholeWhammyBarBandRenderer::valueText(int value)
{
    const int c = std::abs(value) / 25 * 25;
    if (c < 100) {
        switch (c) {
        case 25:
            return QString(QChar(0x00bc));
        case 50:
            return QString(QChar(0x00bd));
        case 75:
            return QString(QChar(0x00be));
        default:
            return QString();
        }
    }
    // The remainder is below 100, so this recurses once at most; it adds nothing for whole
    // numbers.
    return QStringLiteral("%1").arg(c / 100) + valueText(c % 100);
}

// The zero level lies a third of the way down, with 400 at the top of the row and -800 at its
// bottom. For a space of 9 zero is 24 down, with 48 below it.
double KVWholeWhammyBarBandRenderer::valueY(int value, int rowTop, int space)
{
    const int up = int(double(space) * 400.0 * 8.0 / 1200.0);
    const double zero = rowTop + up;
    const double down = 8.0 * space - up;
    // e - 1, which makes the logarithm exactly 1 at either limit. The curve gives small values
    // more room: 100 already sits about 54% of the way up to 400.
    constexpr double e1 = 1.718281828459045;
    if (value < 1)
        return zero + down * std::pow(std::log(1.0 + e1 * value / -800.0), 0.6);
    return zero - up * std::pow(std::log(1.0 + e1 * value / 400.0), 0.6);
}

namespace {

// Returns null whenever some step from score to beat fails, so the caller needs a single test.
const kv::Beat* beatOf(const kv::ScoreModelIndex& index)
{
    if (!index.isValid() || index.beat < 0 || index.track >= index.score->trackCount())
        return nullptr;
    const kv::Track* track = index.score->track(index.track);
    const kv::Bar* bar = track ? track->bar(index.bar, index.staff) : nullptr;
    const kv::Voice* voice = bar ? bar->voice(index.voice) : nullptr;
    if (!voice || index.beat >= voice->beatCount())
        return nullptr;
    return voice->beat(index.beat);
}

} // namespace

void KVWholeWhammyBarBandRenderer::renderBeatElement(BandElement e)
{
    SystemContext* sys = system();
    if (e.data < 0 || !sys)
        return;
    const kv::Beat* beat = beatOf(sys->bandBeat(e.data));
    // A beat from before this system is not drawn here.
    if (!beat || beat->bar()->index() < sys->firstBar())
        return;
    const int s = space();
    const int last = sys->lastBar();

    const kv::Beat* end = beat->nextBeat(kv::Beat::CrossBars);
    // Passes the beats that merely extend the movement; the first one with a whammy bar of its
    // own, or without the extension, ends it.
    while (end && end->bar()->index() <= last && end->whammyBar().extend && !end->hasWhammyBar())
        end = end->nextBeat(kv::Beat::CrossBars);
    if (end && end->bar()->index() > last)
        end = nullptr;
    int endX = 0;
    if (end) {
        endX = sys->offsetX(end->bar()->index(), end->drawingOffset());
        // Type 2 begins a space before its beat, so the line stops there instead of running into
        // it.
        if (end->whammyBar().type == 2)
            endX -= s;
    } else {
        endX = sys->barX(last) + sys->barWidth(last);
    }

    const kv::Beat::WhammyBar& whammy = beat->whammyBar();
    const int o = int(whammy.origin);
    const int m = int(whammy.middle);
    const int dst = int(whammy.destination);
    const int x0 = e.x;
    // The height of value 0, the same as y(0).
    const int z = e.y + int(double(s) * 400.0 * 8.0 / 1200.0);
    auto y = [&](int v) { return int(valueY(v, e.y, s)); };
    // Puts the label on the side facing the zero level: a space above the point for negative
    // values, 1.5 below for the others.
    auto labelY = [&](int v) { return y(v) + s * (v < 0 ? -1.0 : 1.5); };

    KVPainter* painter = e.painter;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setPen(Qt::black);
    context()->applyFont(Normal, painter, 1.0f);
    auto label = [&](double x, double ly, int v) {
        painter->drawText(QPointF(x, ly), QStringLiteral("%1").arg(valueText(v)));
    };
    switch (whammy.type) {
    case 1:
        painter->drawLine(x0, y(o), endX, y(dst));
        label(endX - s, labelY(dst), dst);
        break;
    // A dip fits within one space either side of the beat and does not use endX. The label of its
    // middle value is placed from the zero level, not from the middle point.
    case 2:
        painter->drawLine(x0 - s, y(o), x0, y(m));
        painter->drawLine(x0, y(m), x0 + s, y(dst));
        label(x0 - s / 2.0, z + s * (m < 0 ? -1.0 : 1.5), m);
        label(x0 + s, labelY(dst), dst);
        break;
    case 3:
        painter->setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter->drawLine(x0, y(o), endX, y(dst));
        break;
    // Leaves the zero level for the origin value within one space, then holds it to the end, with
    // the label near the middle.
    case 4:
        painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter->drawLine(x0, z, x0 + s, y(o));
        painter->drawLine(x0 + s, y(o), endX, y(o));
        label((endX + x0) / 2 - s, labelY(o), o);
        break;
    // The same dotted approach as type 4, followed by a solid line to the destination, with both
    // values labelled.
    case 5:
        painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter->drawLine(x0, z, x0 + s, y(o));
        painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
        painter->drawLine(x0 + s, y(o), endX, y(dst));
        label(x0 - s, labelY(o), o);
        label(endX - s, labelY(dst), dst);
        break;
    default:
        break;
    }
    painter->restore();
}
