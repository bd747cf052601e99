/*
 * Draws a chord diagram centred on a beat. The element's data leads through the system's band
 * beats to a score index, and that to the beat whose chord name is looked up in the track's
 * diagram collection. Both lane sizes derive from the diagram's width, so the room reserved and
 * the square drawn change together.
 */
#include "renderer/bands/kvchordbandrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/diagramcollection.h"
#include "kv/score.h"
#include "kv/scoremodelindex.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/bands/diagramrenderer.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QDebug>

int KVChordBandRenderer::diagramWidth() const
{
    // A staff space of 6 gives the style's size unchanged, a space of 12 doubles it.
    const double millimetres = double(space()) * double(system()->style().inScoreChordSize) / 6.0;
    return context()->millimetersToPixels(millimetres, 0.0).width();
}

int KVChordBandRenderer::laneExtent()
{
    return diagramWidth();
}

int KVChordBandRenderer::laneHeight()
{
    // The extra half space is shared out when drawing: with a space of 8 and a width of 40 the
    // lane is 44 high and the diagram covers 2 to 42.
    return int(double(diagramWidth()) + double(space()) * 0.5);
}

namespace {

const kv::Beat* beatAt(const kv::ScoreModelIndex& index)
{
    if (!index.isValid())
        return nullptr;
    // Each level is looked up only if the one before it was found, so a stale index ends in null.
    const kv::Track* track = index.score->track(index.track);
    const kv::Bar* bar = track ? track->bar(index.bar, index.staff) : nullptr;
    const kv::Voice* voice = bar ? bar->voice(index.voice) : nullptr;
    return voice ? voice->beat(index.beat) : nullptr;
}

} // namespace

void KVChordBandRenderer::renderBeatElement(BandElement e)
{
    RenderContext* r = context();
    const QVector<StaffViewEntry>& entries = system()->staves();
    const kv::ScoreView* view = system()->scoreView();
    const kv::Score* score = view ? view->parentScore() : nullptr;
    // The staff number indexes the system's own list, whose entry gives the track's index in the
    // score, so it is checked against that list first.
    if (!score || e.staff < 0 || e.staff >= entries.size())
        return;
    const kv::Track* track = score->track(entries[e.staff].trackIndex);
    const kv::Beat* beat = beatAt(system()->bandBeat(e.data));
    if (!track || !beat || !track->isStringed())
        return;
    const int s = space();
    // Whole multiples of 96 dpi only: 192 gives 2, 144 gives 1.
    const int u = r->dpi().width() / 96;
    const bool printing = r->isPrinting();

    DiagramRenderer diagrams(printing
                                 ? DiagramRenderer::BarreWithoutDots | DiagramRenderer::Monochrome
                                 : DiagramRenderer::BarreWithoutDots);
    const QColor black(Qt::black);
    diagrams.setColor(0, QColor(Qt::transparent));
    diagrams.setColor(1, printing ? black : black.lighter(150));
    diagrams.setColor(3, printing ? black : black.lighter(150));
    diagrams.setColor(2, printing ? black : QColor(Qt::darkGray));
    diagrams.setColor(4, printing ? black : QColor(Qt::darkGray));

    const kv::chord::Diagram* diagram = track->diagramCollection().find(beat->chord());
    // An unknown chord name is logged and draws nothing; a diagram that is found but empty is
    // skipped silently below.
    if (!diagram) {
        qDebug().noquote() << "CRITICAL!!!"
                           << "KVChordBandRenderer::renderBeatElement"
                           << QString::fromStdString(beat->chord()) << " Not Found";
        return;
    }
    if (diagram->isEmpty())
        return;
    const int w = diagramWidth();
    const utils::Variant showFingering = diagram->property("ShowFingering");
    diagrams.setOption(DiagramRenderer::FingeringBelow,
                       showFingering.isValid() && showFingering.getBool());
    diagrams.drawDiagram(*diagram, e.painter, QRect(e.x - w / 2, e.y + s / 4, w, w), float(u),
                         nullptr);
}
