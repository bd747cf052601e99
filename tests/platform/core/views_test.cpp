/*
 * Checks how score views keep track of what they show while tracks, staves and views change. A
 * ScoreView holds TrackViewGroups, each tied to a track index, and a group holds one TrackView for
 * each notation type in its bit mask. Inserting, removing or swapping tracks has to keep those
 * indices in step, and staff positions are worked out from the visible groups. A
 * ScoreViewCollection arranges views it does not own and reports changes through the score's
 * signal container, which the recorder below turns into a list of strings. A view needs a parent
 * score before it can offer a cursor.
 */
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "kv/trackviewgroup.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kv::evt;
using testsupport::ScoreBuilder;

namespace {

// Writes each signal into one log, so a single comparison covers the order, the indices and the
// absence of extra events. The container is given this object's address, so the recorder must stay
// in place while signals are sent.
struct ViewEvents
{
    void onEvent(const ScoreViewAdded& e) { log.push_back("added " + std::to_string(e.view)); }
    void onEvent(const ScoreViewRemoved& e) { log.push_back("removed " + std::to_string(e.view)); }
    void onEvent(const ScoreViewSwapped& e)
    {
        log.push_back("swapped " + std::to_string(e.first) + "," + std::to_string(e.second));
    }
    void onEvent(const ScoreViewCleared&) { log.push_back("cleared"); }
    void onEvent(const ScoreViewActivated& e)
    {
        log.push_back("activated " + std::to_string(e.view));
    }
    void onEvent(const ScoreViewMultiRest& e)
    {
        log.push_back("multirest " + std::to_string(e.view));
    }
    void onEvent(const ScoreViewRenamed& e) { log.push_back("renamed " + std::to_string(e.view)); }

    void connect(kv::Score& s)
    {
        auto& c = s.signalContainer();
        c.connect<ScoreViewAdded>(this);
        c.connect<ScoreViewRemoved>(this);
        c.connect<ScoreViewSwapped>(this);
        c.connect<ScoreViewCleared>(this);
        c.connect<ScoreViewActivated>(this);
        c.connect<ScoreViewMultiRest>(this);
        c.connect<ScoreViewRenamed>(this);
    }
    std::vector<std::string> log;
};

// Lists track indices by position in the view, which shows both the order of the groups and their
// numbering.
std::vector<int> groupTracks(const kv::ScoreView& v)
{
    std::vector<int> out;
    for (int i = 0; i < v.trackViewGroupCount(); ++i)
        out.push_back(v.trackViewGroup(i)->trackIndex());
    return out;
}

} // namespace

TEST(TrackViewGroup, TypesBuildTrackViewsInTypeOrder)
{
    // Bit 1 is standard notation, 2 tablature and 4 slash. The views come out in rising bit order,
    // so a mask of 7 gives 1, 2, 4.
    struct Case
    {
        int types;
        std::vector<int> viewTypes;
    } cases[] = {{0, {}},  {1, {1}},       {2, {2}},         {3, {1, 2}},
                 {4, {4}}, {7, {1, 2, 4}}, {0xff, {1, 2, 4}}};
    for (const Case& c : cases) {
        kv::ScoreView view;
        kv::TrackViewGroup* g = view.insertAccordingToTrackIndex(0, c.types);
        std::vector<int> types;
        for (int i = 0; i < g->trackViewCount(); ++i)
            types.push_back(g->trackView(i)->type());
        EXPECT_EQ(types, c.viewTypes) << "types " << c.types;
        // Unknown bits are dropped, not stored: 0xff reads back as 7.
        EXPECT_EQ(g->types(), c.types & 7);
        // A view is alone when its group shows no other type.
        for (int i = 0; i < g->trackViewCount(); ++i)
            EXPECT_EQ(g->trackView(i)->isAlone(), c.viewTypes.size() == 1) << "types " << c.types;
    }

    kv::ScoreView view;
    kv::TrackViewGroup* g = view.insertAccordingToTrackIndex(0, 1);
    g->setTablature(true);
    g->setSlash(true);
    g->setStandardNotation(false);
    // Starting from 1, adding 2 and 4 gives 7, and taking 1 away leaves 6.
    EXPECT_EQ(g->types(), 6);
    EXPECT_TRUE(g->hasTablature() && g->hasSlash() && !g->hasStandardNotation());
    EXPECT_EQ(g->trackViewOfType(4)->type(), kv::TrackView::Slash);
    EXPECT_EQ(g->trackViewOfType(1), nullptr);
    // Two views are left, at positions 0 and 1, so 2 is the first position past the end.
    EXPECT_EQ(g->trackView(2), nullptr);
    EXPECT_EQ(g->trackView(-1), nullptr);
}

TEST(ScoreView, GroupsFollowTrackInsertionRemovalAndSwap)
{
    auto score = ScoreBuilder()
                     .bars(2)
                     .track("e-gtr6", "A")
                     .track("piano", "B")
                     .track("e-bass4", "C")
                     .build();
    kv::ScoreView full;
    full._setParentScore(score.get());
    for (int t = 0; t < 3; ++t)
        full.insertAccordingToTrackIndex(t, 3);
    EXPECT_TRUE(full.isMultiTrack());
    EXPECT_EQ(full.trackViewGroup(1)->track(), score->track(1));

    // A track inserted at 1 pushes the later groups up.
    full.insertAccordingToTrackIndex(1, 1);
    // The score still has three tracks; the view numbers its groups from the insertions it is told
    // about, so index 3 may appear here.
    EXPECT_EQ(groupTracks(full), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(full.trackViewGroup(1)->types(), 1);

    // Removing a track renumbers the later groups; removing a track that has no group here
    // still renumbers.
    EXPECT_TRUE(full.removeTrackViewGroupAtTrackIndex(1));
    EXPECT_EQ(groupTracks(full), (std::vector<int>{0, 1, 2}));
    kv::ScoreView single;
    single.insertAccordingToTrackIndex(2, 1);
    // False means that no group was removed. The group of track 2 still becomes track 1, because
    // the track before it has gone.
    EXPECT_FALSE(single.removeTrackViewGroupAtTrackIndex(1));
    EXPECT_EQ(groupTracks(single), std::vector<int>{1});
    EXPECT_FALSE(single.isMultiTrack());

    EXPECT_TRUE(full.swapTrackViewGroup(0, 2));
    // The groups change places and keep their track indices, so position and track index no longer
    // agree from here on.
    EXPECT_EQ(groupTracks(full), (std::vector<int>{2, 1, 0}));
    EXPECT_FALSE(full.swapTrackViewGroup(0, 3));
    EXPECT_TRUE(full.containsTrackIndex(2));
    EXPECT_FALSE(full.containsTrackIndex(5));
    // Track 0 now sits at position 2, so a lookup by position instead of track index would return
    // the wrong view.
    EXPECT_EQ(full.findFirstViewOfTrack(0)->trackViewGroup()->trackIndex(), 0);
    EXPECT_EQ(full.findFirstViewOfTrack(7), nullptr);
    EXPECT_EQ(full.insertAccordingToTrackIndex(-1, 1), nullptr);
}

TEST(TrackView, ComputeIndexCountsStavesOfVisibleGroups)
{
    auto score = ScoreBuilder().bars(1).track("e-gtr6").track("piano").track("e-bass4").build();
    // A view takes one staff for each staff of its track, so the piano fills two rows with a
    // single notation view.
    score->track(1)->setStaffCount(2);
    kv::ScoreView view;
    view._setParentScore(score.get());
    view.insertAccordingToTrackIndex(0, 3); // notation + tab: staves 0, 1
    view.insertAccordingToTrackIndex(1, 1); // two-staff piano: staves 2, 3
    view.insertAccordingToTrackIndex(2, 6); // tab + slash: staves 4, 5
    EXPECT_EQ(view.trackViewGroup(0)->trackView(1)->computeIndex(), 1);
    EXPECT_EQ(view.trackViewGroup(1)->trackView(0)->computeIndex(), 2);
    // Two staves from the first group, two from the piano and the tablature of this group come
    // first: 2 + 2 + 1 = 5.
    EXPECT_EQ(view.trackViewGroup(2)->trackView(1)->computeIndex(), 5);

    view.trackViewGroup(1)->setVisible(false);
    // A hidden group has no position, and its staves no longer count: the next group moves up from
    // 4 to 2.
    EXPECT_EQ(view.trackViewGroup(1)->trackView(0)->computeIndex(), -1);
    EXPECT_EQ(view.trackViewGroup(2)->trackView(0)->computeIndex(), 2);
}

TEST(ScoreViewCollection, ChangesAreAnnouncedAndViewsStayWithTheCaller)
{
    auto score = ScoreBuilder().bars(1).track("e-gtr6").build();
    ViewEvents events;
    events.connect(*score);
    kv::ScoreViewCollection& views = score->views();
    // The collection takes raw pointers, while these owners keep the views alive through remove
    // and clear.
    std::vector<std::unique_ptr<kv::ScoreView>> owned;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<kv::ScoreView>());
        owned.back()->_setParentScore(score.get());
    }
    EXPECT_TRUE(views.add(owned[0].get()));
    EXPECT_TRUE(views.add(owned[2].get()));
    // The view goes in between the other two and pushes owned[2] from position 1 to 2, which is
    // why "added 1" is logged twice.
    EXPECT_TRUE(views.insert(1, owned[1].get()));
    // A view already in the collection, a null pointer and a position past the end are all
    // refused. None of them leaves a trace in the log.
    EXPECT_FALSE(views.add(owned[1].get()));
    EXPECT_FALSE(views.add(nullptr));
    EXPECT_FALSE(views.insert(9, owned[0].get()));
    EXPECT_EQ(views.activeView(), nullptr);
    EXPECT_TRUE(views.setActiveView(2));
    EXPECT_EQ(views.activeView(), owned[2].get());
    EXPECT_TRUE(views.swap(0, 2));
    // After the swap owned[0] is at position 2, so its events carry 2, and owned[2] is removed
    // from position 0.
    owned[0]->setName("Full score");
    owned[0]->setMultiRest(true);
    owned[0]->setMultiRest(true); // no change, no event
    EXPECT_TRUE(views.remove(owned[2].get()));
    // Removing the active view leaves none active; no neighbour takes its place, and no further
    // "activated" is sent.
    EXPECT_EQ(views.activeView(), nullptr);
    EXPECT_EQ(views.remove(5), nullptr);
    views.clear();
    EXPECT_EQ(views.count(), 0);

    EXPECT_EQ(events.log, (std::vector<std::string>{"added 0", "added 1", "added 1", "activated 2",
                                                    "swapped 0,2", "renamed 2", "multirest 2",
                                                    "removed 0", "cleared"}));
    // A view outside any collection changes silently.
    owned[1]->setName("Lead");
    EXPECT_EQ(events.log.size(), 9u);
    EXPECT_EQ(owned[1]->name(), "Lead");
}

TEST(ScoreView, MoveCursorToAnnouncesOneFollowMove)
{
    auto score = ScoreBuilder().bars(3).track("e-gtr6").track("piano").build();
    // The second staff has to exist for the move to staff 1 below.
    score->track(1)->setStaffCount(2);
    struct Moves
    {
        void onEvent(const ScoreCursorMoved& e) { flags.push_back(e.flags); }
        std::vector<int> flags;
    } moves;
    score->signalContainer().connect<ScoreCursorMoved>(&moves);
    kv::ScoreView view;
    view._setParentScore(score.get());
    EXPECT_TRUE(view.moveCursorTo(1, kv::TrackView::StandardNotation, 2, 1));
    kv::ScoreCursor* c = view.cursor();
    EXPECT_EQ(c->trackIndex(), 1);
    EXPECT_EQ(c->barIndex(), 2);
    EXPECT_EQ(c->staffIndex(), 1);
    // Track, bar and staff change in one call, yet a listener hears a single move carrying the
    // follow flags. Setting them one after another with a signal each would give a longer list.
    EXPECT_EQ(moves.flags, std::vector<int>{kv::ScoreCursor::FollowFlags});
    EXPECT_FALSE(view.moveCursorTo(5, 1, 0, 0));

    kv::ScoreView orphan;
    // Without a parent score there is nothing to point into, so the cursor is null and the move is
    // refused.
    EXPECT_EQ(orphan.cursor(), nullptr);
    EXPECT_FALSE(orphan.moveCursorTo(0, 1, 0, 0));
}
