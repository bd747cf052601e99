/*
 * Gives the band renderers their shared lookups: drawing context, element placement inside the
 * system, the next beat's offset and the master track. Each call goes back to the SystemContext
 * and nothing is cached, so results follow the system's current state. A missing view, score or
 * track comes back as null or nullopt, but every member helper here needs a non-null system.
 */
#include "renderer/bands/kvbandrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/interfaces/bandrecord.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

int bandElementXInSystem(const SystemContext& system, int bar, int x, std::pair<int, int> span)
{
    // An empty span, such as the default {0, 0}, has no ink to keep inside, so x passes through
    // unmeasured.
    if (span.first == span.second)
        return x;
    // The left limit comes from the element's own bar and the right one from the last bar, so ink
    // may cross the barlines between.
    const int last = system.lastBar();
    return bandElementXInside(x, span, system.barX(bar) + system.signatureSpacing(bar),
                              system.barX(last) + system.barWidth(last));
}

RenderContext* KVBandRenderer::context() const
{
    return m_system->context();
}

int KVBandRenderer::space() const
{
    return context()->spaceSize();
}

std::optional<utils::rational> KVBandRenderer::nextBeatOffset(const BandElement& element) const
{
    const kv::ScoreView* view = m_system->scoreView();
    const kv::Score* score = view ? view->parentScore() : nullptr;
    // The range test must come before staves() is indexed below.
    if (!score || element.staff < 0 || element.staff >= m_system->staves().size())
        return std::nullopt;
    const StaffViewEntry& entry = m_system->staves()[element.staff];
    const kv::Track* track = score->track(entry.trackIndex);
    const kv::Bar* bar = track ? track->bar(element.bar, entry.staffIndex) : nullptr;
    if (!bar)
        return std::nullopt;
    std::optional<utils::rational> next;
    // Several beats can share the offset. Those without a follower are skipped and the smallest
    // follower wins: 1/2 and 1/4 give 1/4.
    for (const kv::Beat* beat : bar->findBeatAtDrawingOffset(element.offset)) {
        const kv::Beat* following = beat->nextBeat();
        if (!following)
            continue;
        const utils::rational offset = following->drawingOffset();
        if (!next || offset < *next)
            next = offset;
    }
    return next;
}

int KVBandRenderer::barRightEdge(int bar, int staff) const
{
    // staff counts from the system's first staff, hence the sum. A rect at x 100, 200 wide, in a
    // system at x 30 gives 330.
    const QRect rect = m_system->barRect(bar, m_system->firstStaff() + staff);
    return rect.x() + rect.width() + m_system->position().x();
}

const kv::MasterTrack* KVBandRenderer::masterTrack() const
{
    const kv::ScoreView* view = m_system->scoreView();
    const kv::Score* score = view ? view->parentScore() : nullptr;
    return score ? score->masterTrack() : nullptr;
}

const kv::MasterBar* KVBandRenderer::masterBar(int bar) const
{
    const kv::MasterTrack* track = masterTrack();
    return track ? track->masterBar(bar) : nullptr;
}
