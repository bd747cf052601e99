/*
 * Checks that view settings survive the trip from a score view collection into plain records and
 * back. ScoreViewSettings reads group types, multi-rest and visibility out of one collection, and
 * the apply functions write them into a second one of the same shape. Records that don't match the
 * collection must leave it alone.
 */
#include "document/scoreviewsettings.h"

#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/trackviewgroup.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A collection of two views: groups {notation + tablature, slash} and {tablature}.
struct Views
{
    kv::Score score;
    std::unique_ptr<kv::ScoreView> full = std::make_unique<kv::ScoreView>();
    std::unique_ptr<kv::ScoreView> single = std::make_unique<kv::ScoreView>();
    kv::ScoreViewCollection views{&score};

    Views()
    {
        full->insertAccordingToTrackIndex(0, 3);
        full->insertAccordingToTrackIndex(1, 4);
        single->insertAccordingToTrackIndex(0, 2);
        views.add(full.get());
        views.add(single.get());
    }
    // The unique_ptrs own the views while the collection got raw pointers, so it is emptied before
    // any member is destroyed.
    ~Views() { views.clear(); }
};

TEST(ScoreViewSettingsTest, RecordsRoundTripThroughTheCollection)
{
    Views source;
    source.full->setMultiRest(true);
    source.full->trackViewGroup(1)->setVisible(false);
    const PartConfiguration parts = ScoreViewSettings::partConfiguration(source.views, 1);
    EXPECT_EQ(parts.views.size(), 2u);
    EXPECT_TRUE(parts.views[0].multiRest);
    EXPECT_EQ(parts.views[0].groupTypes, (std::vector<std::optional<quint8>>{3, 4}));
    EXPECT_EQ(ScoreViewSettings::groupCounts(source.views), (std::vector<int>{2, 1}));
    LayoutConfiguration layout;
    layout.visibility = ScoreViewSettings::visibility(source.views);
    EXPECT_EQ(layout.visibility, (std::vector<std::vector<bool>>{{true, false}, {true}}));

    Views target;
    // Starts the group away from its usual 2, so that the 2 expected below can only come from the
    // applied record.
    target.single->trackViewGroup(0)->setTypes(1);
    ScoreViewSettings::applyParts(target.views, parts);
    ScoreViewSettings::applyVisibility(target.views, layout);
    EXPECT_TRUE(target.full->isMultiRest());
    EXPECT_EQ(target.single->trackViewGroup(0)->types(), 2);
    EXPECT_FALSE(target.full->trackViewGroup(1)->isVisible());
}

TEST(ScoreViewSettingsTest, ExtraRecordsAndAbsentTypesAreSkipped)
{
    Views target;
    PartConfiguration parts;
    // The absent type leaves group 0 at 3 and the 1 replaces the 4 of group 1. The 2 has no third
    // group to go to, and the third record has no view.
    parts.views = {{false, {std::nullopt, 1, 2}}, {false, {}}, {true, {4}}};
    ScoreViewSettings::applyParts(target.views, parts);
    EXPECT_EQ(target.full->trackViewGroup(0)->types(), 3);
    EXPECT_EQ(target.full->trackViewGroup(1)->types(), 1);
}

} // namespace
