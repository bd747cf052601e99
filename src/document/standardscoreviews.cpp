/*
 * Builds a score's standard views and adjusts them when tracks are added, removed or swapped.
 * create() empties the collection, adds the full score first and then the single-track views; the
 * three track functions rely on that order and address track t through view t + 1. They do nothing
 * when the collection is empty. A new view belongs to a unique_ptr until the collection accepts
 * it.
 */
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
    // Unlike newTrackViewTypes(), this path has no fallback to notation: bytes 1 and 2 both zero
    // give 0.
    int types = legacy[1] ? StandardNotation : 0;
    if (track.isStringed() && legacy[2])
        types |= Tablature;
    return types;
}

int StandardScoreViews::newTrackViewTypes(const kv::Track& track)
{
    // The staves the track has: a tablature-only or notation-only part shows just that; a
    // track that would show nothing shows its notation.
    int types = track.hasStandardNotation() ? StandardNotation : 0;
    if (track.isStringed() && track.hasTablature())
        types |= Tablature;
    return types != 0 ? types : StandardNotation;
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
        // Byte 0 sets the group's visibility in the full score; the track's own view does not use
        // it.
        if (group && track->kv5TrackInfo())
            group->setVisible(track->kv5TrackInfo()[0] != 0);
    }
    // Ownership passes to the collection once add() has accepted the view; on refusal the
    // unique_ptr still deletes it.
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
    // Cleared first so that the active view is not one that is about to be deleted.
    views.setActiveView(nullptr);
    while (views.count() > 0)
        delete views.remove(views.count() - 1);
}

void StandardScoreViews::trackAdded(kv::Score& score, int track)
{
    // The track is looked up in the score, so it has to be there before this call.
    const kv::Track* added = score.track(track);
    kv::ScoreViewCollection& views = score.views();
    if (!added || views.count() == 0)
        return;
    const int types = newTrackViewTypes(*added);
    views.view(0)->insertAccordingToTrackIndex(track, types);
    auto single = newView(score, added->name());
    single->insertAccordingToTrackIndex(track, types);
    if (views.insert(track + 1, single.get()))
        single.release();
    // Adding track 1 puts its view at 2 and moves the old view 2 to 3, whose group then needs
    // track index 3 - 1 = 2.
    for (int i = track + 1; i < views.count(); ++i) {
        if (kv::TrackViewGroup* group = views.view(i)->trackViewGroup(0))
            group->setTrackIndex(i - 1);
    }
}

void StandardScoreViews::trackRemoved(kv::Score& score, int track)
{
    kv::ScoreViewCollection& views = score.views();
    if (track < 0 || views.count() == 0)
        return;
    views.view(0)->removeTrackViewGroupAtTrackIndex(track);
    if (track + 1 < views.count())
        delete views.remove(track + 1);
    // After the deletion the later views have moved down one place, so the first of them now sits
    // at track + 1.
    for (int i = track + 1; i < views.count(); ++i)
        views.view(i)->removeTrackViewGroupAtTrackIndex(track);
}

void StandardScoreViews::tracksSwapped(kv::Score& score, int a, int b)
{
    kv::ScoreViewCollection& views = score.views();
    if (a < 0 || b < 0 || a + 1 >= views.count() || b + 1 >= views.count())
        return;
    views.swap(a + 1, b + 1);
    views.view(0)->swapTrackViewGroup(a, b);
    // The views have changed places but their groups still carry the old indices: for a = 0 and b
    // = 2, view 1 now holds the group with index 2. Exchanging the indices makes view 1 show track
    // 0 again.
    kv::TrackViewGroup* first = views.view(a + 1)->trackViewGroup(0);
    kv::TrackViewGroup* second = views.view(b + 1)->trackViewGroup(0);
    if (first && second) {
        const int index = first->trackIndex();
        first->setTrackIndex(second->trackIndex());
        second->setTrackIndex(index);
    }
}
