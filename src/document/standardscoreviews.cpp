#include "document/standardscoreviews.h"

#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackviewgroup.h"

#include <memory>

namespace {

constexpr int StandardNotation = 1;
constexpr int Tablature = 2;

std::unique_ptr<kv::ScoreView> newView(kv::Score& score, const std::string& name)
{
    auto view = std::make_unique<kv::ScoreView>();
    view->setName(name);
    view->_setParentScore(&score);
    return view;
}

} // namespace

int StandardScoreViews::trackViewTypes(const kv::Track& track)
{
    const std::uint8_t* legacy = track.kv5TrackInfo();
    if (!legacy)
        return newTrackViewTypes(track);
    int types = legacy[1] ? StandardNotation : 0;
    if (track.isStringed() && legacy[2])
        types |= Tablature;
    return types;
}

int StandardScoreViews::newTrackViewTypes(const kv::Track& track)
{
    return track.isStringed() ? StandardNotation | Tablature : StandardNotation;
}

void StandardScoreViews::create(kv::Score& score)
{
    deleteAll(score);
    kv::ScoreViewCollection& views = score.views();
    auto fullScore = newView(score, "Full score");
    for (int i = 0; i < score.trackCount(); ++i) {
        const kv::Track* track = score.track(i);
        if (!track)
            continue;
        kv::TrackViewGroup* group =
            fullScore->insertAccordingToTrackIndex(i, trackViewTypes(*track));
        if (group && track->kv5TrackInfo())
            group->setVisible(track->kv5TrackInfo()[0] != 0);
    }
    if (views.add(fullScore.get()))
        fullScore.release();

    for (int i = 0; i < score.trackCount(); ++i) {
        const kv::Track* track = score.track(i);
        if (!track)
            continue;
        auto single = newView(score, track->name());
        single->insertAccordingToTrackIndex(i, trackViewTypes(*track));
        if (views.add(single.get()))
            single.release();
    }
}

void StandardScoreViews::deleteAll(kv::Score& score)
{
    kv::ScoreViewCollection& views = score.views();
    views.setActiveView(nullptr);
    while (views.count() > 0)
        delete views.remove(views.count() - 1);
}
