#include "renderer/bands/kvdirectionbandrenderer.h"

#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrendererimpl.h"

#include <algorithm>

namespace {

bool (kv::MasterTrack::*const leftMarks[])(int) const = {
    &kv::MasterTrack::barHasCoda,
    &kv::MasterTrack::barHasDoubleCoda,
    &kv::MasterTrack::barHasSegno,
    &kv::MasterTrack::barHasSegnoSegno,
};

bool (kv::MasterTrack::*const rightMarks[])(int) const = {
    &kv::MasterTrack::barHasFine,
    &kv::MasterTrack::barHasDaCapo,
    &kv::MasterTrack::barHasDaCapoAlCoda,
    &kv::MasterTrack::barHasDaCapoAlDoubleCoda,
    &kv::MasterTrack::barHasDaCapoAlFine,
    &kv::MasterTrack::barHasDaSegno,
    &kv::MasterTrack::barHasDaSegnoSegno,
    &kv::MasterTrack::barHasDaSegnoAlCoda,
    &kv::MasterTrack::barHasDaSegnoAlDoubleCoda,
    &kv::MasterTrack::barHasDaSegnoSegnoAlCoda,
    &kv::MasterTrack::barHasDaSegnoSegnoAlDoubleCoda,
    &kv::MasterTrack::barHasDaSegnoAlFine,
    &kv::MasterTrack::barHasDaSegnoSegnoAlFine,
    &kv::MasterTrack::barHasDaCoda,
    &kv::MasterTrack::barHasDaDoubleCoda,
};

template <size_t N>
int countMarks(const kv::MasterTrack& track, int bar,
               bool (kv::MasterTrack::*const (&tests)[N])(int) const)
{
    int count = 0;
    for (auto test : tests)
        count += (track.*test)(bar) ? 1 : 0;
    return count;
}

} // namespace

int KVDirectionBandRenderer::stackSize() const
{
    const kv::ScoreView* view = system()->scoreView();
    const kv::Score* score = view ? view->parentScore() : nullptr;
    const kv::MasterTrack* track = score ? score->masterTrack() : nullptr;
    if (!track)
        return 0;
    int most = 0;
    for (int bar = system()->firstBar(); bar <= system()->lastBar(); ++bar) {
        most = std::max(
            {most, countMarks(*track, bar, leftMarks), countMarks(*track, bar, rightMarks)});
    }
    return most;
}

int KVDirectionBandRenderer::laneHeight()
{
    return 3 * space() * (1 + stackSize());
}
