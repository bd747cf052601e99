/*
 * Checks how a KVScoreSystem chooses staff renderers, measures bars and staves, answers queries by
 * bar, offset or staff entry, and reacts to size and stylesheet changes. A score is built with
 * ScoreBuilder and wrapped in a Shown together with one view-type mask per track; shown.system()
 * then hands out a system whose layout is already computed. Two cases call the constructor
 * themselves and run compute() before reading any layout. Many expectations are derived from the
 * system's own records, so they hold for whatever pixel widths the fonts and style give. Several
 * cases change one system step by step, which makes the order of their calls matter.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/instrument.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "kv/trackviewgroup.h"
#include "kv/voice.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/shownsystem.h"
#include "renderer/staves/kvstaffrenderer.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;

using Shown = ShownSystem;

// A guitar shown as notation and tablature: two staff entries of one track.
Shown guitar(int bars = 2)
{
    ScoreBuilder builder;
    // Each bar gets four quarters, one note each, written as string:fret. Its drawing offsets are
    // therefore 0, 1, 2 and 3, and later cases rely on beat 1 being on string 2.
    builder.bars(bars).track("e-gtr6", "Lead");
    for (int bar = 0; bar < bars; ++bar)
        builder.at(bar).beats("4@1:3 4@2:5 4@3:0 4@4:2");
    // The mask 3 is view type 1 (notation) plus view type 2 (tablature), which gives entry 0 and
    // entry 1 of the same track.
    return Shown(builder.build(), {3});
}

} // namespace

TEST(ScoreSystem, StaffRendererKindFollowsInstrumentAndViewType)
{
    // A fretted instrument carries both bits, and the Stringed bit decides: with it, view 1 gives
    // kind 3, while a purely pitched instrument gives kind 2.
    const int stringed = kv::Instrument::Stringed | kv::Instrument::Pitched;
    struct Case
    {
        int instrumentType;
        int viewType;
        // Expected staffKind(): 1 drum, 2 pitched, 3 stringed notation, 4 tablature, and 0 when no
        // renderer fits. The view type matters only for stringed instruments, and there it must be
        // a single view: 1 gives 3, 2 and 4 give 4, but the combined mask 3 gives 0.
        int kind;
    } cases[] = {
        {stringed, 1, 3},
        {stringed, 2, 4},
        {stringed, 4, 4},
        {stringed, 3, 0},
        {kv::Instrument::Stringed, 2, 4},
        {kv::Instrument::Pitched, 1, 2},
        {kv::Instrument::Pitched, 2, 2},
        {kv::Instrument::Pitched, 7, 2},
        {kv::Instrument::Unpitched, 1, 1},
        {kv::Instrument::DrumKitType, 4, 1},
        {0, 1, 0},
        {0x1000, 1, 0},
    };
    // One guitar system is enough for the whole table, because a system holds renderers of all
    // four kinds, whatever instruments its own score has.
    auto shown = guitar();
    auto system = shown.system(0, 0);
    for (const Case& c : cases) {
        // The static choice and the system's own lookup are held to the same table, so the two
        // cannot drift apart.
        EXPECT_EQ(KVScoreSystem::staffRendererKind(c.instrumentType, c.viewType), c.kind)
            << c.instrumentType << " in view " << c.viewType;
        const KVStaffRenderer* r = system->staffRendererFor(c.instrumentType, c.viewType);
        // A combination without a renderer comes back as a null pointer. It is turned into 0 here,
        // so that it compares with the static function's answer.
        const int kind = r ? r->staffKind() : 0;
        EXPECT_EQ(kind, c.kind) << c.instrumentType << " in view " << c.viewType;
    }
    // Tablature, drum, stringed and pitched, in that order, at their scales.
    const std::vector<KVStaffRenderer*>& renderers = system->staffRenderers();
    // This has to be an ASSERT, since the loop below indexes four elements.
    ASSERT_EQ(renderers.size(), 4u);
    const int kinds[] = {4, 1, 3, 2};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(renderers[i]->staffKind(), kinds[i]);
    EXPECT_FLOAT_EQ(renderers[0]->scale(), 1.5f);
    EXPECT_FLOAT_EQ(renderers[3]->scale(), 1.0f);
}

TEST(ScoreSystem, ConstructionSetsUpAndComputeLaysOut)
{
    auto shown = guitar(3);
    const long long before = shown.impl->fullSystemComputations();
    // The last four arguments are the first and last bar, then the first and last staff entry.
    // With -1 for both staff bounds the range is left open, and the result must match the system
    // from shown.system(0, 2).
    KVScoreSystem system(shown.impl, shown.view.get(), shown.impl->staffEntries(), false, 0, 2, -1,
                         -1);
    // The staff renderers are ready; nothing is measured or stacked yet.
    EXPECT_EQ(system.staffRenderers().size(), 4u);
    EXPECT_TRUE(system.bars().empty());
    EXPECT_TRUE(system.staffLayouts().empty());
    // Before compute() the natural width is just the header and the height is 0, so a size read
    // too early looks valid but holds no music.
    EXPECT_EQ(system.naturalSize(), QSize(system.headerStartX(), 0));
    EXPECT_FALSE(system.recordsComplete());
    // Construction must not count as a full computation; the counter may rise only when compute()
    // runs, and then by exactly one.
    EXPECT_EQ(shown.impl->fullSystemComputations(), before);

    system.compute();
    EXPECT_EQ(shown.impl->fullSystemComputations(), before + 1);
    EXPECT_TRUE(system.recordsComplete());
    // The reference system is fetched after the counter has been checked, so that laying it out
    // cannot disturb the count.
    auto computed = shown.system(0, 2);
    EXPECT_EQ(system.naturalSize(), computed->naturalSize());
    ASSERT_EQ(system.bars().size(), computed->bars().size());
    for (size_t i = 0; i < system.bars().size(); ++i)
        EXPECT_EQ(system.bars()[i].naturalWidth, computed->bars()[i].naturalWidth);
}

TEST(ScoreSystem, ConstructionCoversTheStaffRangeAndKeepsTheRecordsConsistent)
{
    ScoreBuilder builder;
    // The guitar's beats in bar 0 last 1/2, 1/2, 1 and 2 quarters, so they start at 0, 1/2, 1 and
    // 2. Neither track has beats in bar 1, and bar 2 has only guitar notes.
    builder.bars(3).track("e-gtr6").at(0).beats("8@1:0 8@1:2 4@2:2 2@3:0").at(2).beats("1@1:0");
    builder.track("piano").at(0).beats("2@60 2@64");
    Shown shown(builder.build(), {3, 1});
    // The guitar's mask 3 gives entries 0 and 1, the piano's mask 1 gives entry 2. Entry numbers
    // therefore differ from track numbers from here on.
    ASSERT_EQ(shown.impl->staffEntries().size(), 3);

    auto all = shown.system(0, 2);
    EXPECT_EQ(all->firstStaff(), 0);
    EXPECT_EQ(all->lastStaff(), 2);
    EXPECT_EQ(all->staves(), shown.impl->staffEntries());
    ASSERT_EQ(all->bars().size(), 3u);
    ASSERT_EQ(all->offsetSets().size(), 3u);
    ASSERT_EQ(all->staffLayouts().size(), 3u);
    size_t offsets = 0;
    for (const auto& set : all->offsetSets())
        offsets += set.size();
    // Spacings lie in one flat list with a record for each offset of each bar, so the sizes of the
    // sets must add up to its length.
    EXPECT_EQ(all->offsetSpacings().size(), offsets);
    // Bar 0: the guitar's 0, 1/2, 1, 2 and the piano's 2 merge into one set.
    EXPECT_EQ(all->offsetSets()[0],
              (std::set<rational>{rational(0), rational(1, 2), rational(1), rational(2)}));
    // A bar counts as empty only if no track of the system has a beat to draw in it. Bar 2 would
    // not qualify, although the piano is silent there.
    EXPECT_TRUE(all->isBarEmpty(1));
    // Natural x of each bar is the natural widths before it.
    EXPECT_EQ(all->bars()[1].x, all->bars()[0].naturalWidth);
    EXPECT_EQ(all->bars()[2].x, all->bars()[0].naturalWidth + all->bars()[1].naturalWidth);
    // The last bar's x plus its width closes the chain, so there is no gap or trailing space after
    // the final bar.
    EXPECT_EQ(all->naturalWidth(), all->bars()[2].x + all->bars()[2].naturalWidth);
    // Staves stack downwards.
    EXPECT_LT(all->staffLayout(0).originY, all->staffLayout(1).originY);
    EXPECT_LT(all->staffLayout(1).originY, all->staffLayout(2).originY);

    // This system holds bar 0 and staff entry 2 only, to show which indices are the view's and
    // which are local to the system.
    KVScoreSystem part(shown.impl, shown.view.get(), shown.impl->staffEntries(), false, 0, 0, 2, 2);
    part.compute();
    EXPECT_EQ(part.firstStaff(), 2);
    ASSERT_EQ(part.staves().size(), 1);
    // staves() is local: its element 0 is the view's entry 2, which belongs to track 1.
    // firstStaff() keeps the view's number.
    EXPECT_EQ(part.staves()[0].trackIndex, 1);
    EXPECT_EQ(part.staffLayouts().size(), 1u);
    // The piano's renderer answers for entry 2; the guitar's entries are outside.
    ASSERT_NE(part.staffRendererOfEntry(2), nullptr);
    // staffRendererOfEntry() takes the view's entry number, not the position in staves(); asking
    // for 0 here does not mean the first staff of this system.
    EXPECT_EQ(part.staffRendererOfEntry(2)->staffKind(), 2);
    EXPECT_EQ(part.staffRendererOfEntry(0), nullptr);
}

TEST(ScoreSystem, CurrentStaffReadsTheTrackViewsOfItsTrack)
{
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6").track("e-bass4");
    // The mask 7 is views 1, 2 and 4, so the guitar takes entries 0 to 2 and the bass, with
    // tablature alone, takes entry 3.
    Shown shown(builder.build(), {7, 2});
    auto system = shown.system(0, 0);
    ASSERT_EQ(system->staves().size(), 4);
    system->setCurrentStaff(1);
    EXPECT_EQ(system->currentTrack(), 0);
    EXPECT_EQ(system->currentStaffEntry(), 1);
    // The current view type is that of the single entry, while the currentTrackShows... queries
    // below read the whole mask of its track. Entry 1 is tablature, yet notation and slash also
    // answer true.
    EXPECT_EQ(system->currentViewType(), 2);
    EXPECT_FALSE(system->isCurrentTrackAlone());
    EXPECT_TRUE(system->currentTrackShowsNotation());
    EXPECT_TRUE(system->currentTrackShowsTablature());
    EXPECT_TRUE(system->currentTrackShowsSlash());
    system->setCurrentStaff(3);
    EXPECT_EQ(system->currentTrack(), 1);
    EXPECT_TRUE(system->isCurrentTrackAlone());
    EXPECT_FALSE(system->currentTrackShowsNotation());
    EXPECT_TRUE(system->currentTrackShowsTablature());
    EXPECT_FALSE(system->currentTrackShowsSlash());
}

TEST(ScoreSystem, StaffGroupKeyNamesTheTrackOnlyForSeveralStaves)
{
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6").track("piano").track("piano");
    // The staff count is set before build(), so the middle track takes two entries while being
    // shown in one view. The four entries are guitar, piano, piano, piano.
    builder.score().track(1)->setStaffCount(2);
    Shown shown(builder.build(), {1, 1, 1});
    auto system = shown.system(0, 0);
    ASSERT_EQ(system->staves().size(), 4);
    // The suffix carries the zero-based track index. It keeps the two staves of track 1 in one
    // group and apart from the second piano, whose single staff uses the plain name.
    const QString keys[] = {"guitar", "piano_Track1", "piano_Track1", "piano"};
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(system->staffGroupKey(s), keys[s]) << "entry " << s;
}

TEST(ScoreSystem, ExtraStaffOffsetSharesTheExtraHeightByTrack)
{
    {
        auto shown = guitar();
        auto system = shown.system(0, 1);
        system->setRequestedHeight(system->naturalHeight() + 100);
        EXPECT_EQ(system->extraStaffOffset(0), 0);
        EXPECT_EQ(system->extraStaffOffset(1), 0) << "one track: nothing moves";
    }
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6").track("e-bass4");
    Shown shown(builder.build(), {3, 2});
    auto system = shown.system(0, 0);
    EXPECT_EQ(system->extraStaffOffset(2), 0) << "natural height";
    // Taken while the system still has its natural height; the later comparison needs this unmoved
    // position.
    const int natural = system->staffLinesRect(2).top();
    // The results fit the extra height times the track's position, divided by the number of
    // tracks: 0 * 101 / 2 = 0 for both guitar entries and 1 * 101 / 2 = 50 for the bass. The
    // staves of one track thus stay together.
    system->setRequestedHeight(system->naturalHeight() + 101);
    EXPECT_EQ(system->extraStaffOffset(0), 0);
    EXPECT_EQ(system->extraStaffOffset(1), 0);
    EXPECT_EQ(system->extraStaffOffset(2), 50) << "second track: half, integer division";
    // Its rectangles move with it.
    system->setRequestedHeight(system->naturalHeight() + 41);
    EXPECT_EQ(system->staffLinesRect(2).top(), natural + 20);
    system->setRequestedHeight(system->naturalHeight() - 10);
    EXPECT_EQ(system->extraStaffOffset(2), 0) << "shrinking moves nothing";
}

TEST(ScoreSystem, ScaleToRequestedWidthOnlyWhenTheRequestApplies)
{
    auto shown = guitar();
    auto system = shown.system(0, 1);
    const int natural = system->naturalWidth();
    const int header = system->headerStartX();
    // The natural width is the divisor in the table below, so zero must stop the case here.
    ASSERT_GT(natural, 0);
    struct Case
    {
        int requested; // excluding the header; -1 unset
        bool soft;
        int value;
        // The rule is value * requested / natural in integers, and the truncation shows up in the
        // halved row: with a natural width of 301 the request is 150, and 100 * 150 / 301 gives
        // 49, not 50.
        int expected;
    } cases[] = {
        {-1, true, 100, 100},
        {2 * natural, true, 100, 200},
        {2 * natural, false, 100, 200},
        {natural / 2, true, 100, 100}, // soft: a smaller request is ignored
        {natural / 2, false, 100, 100 * (natural / 2) / natural},
        {2 * natural, false, -4, -4}, // negative values stay
        {2 * natural, false, 0, 0},
    };
    for (const Case& c : cases) {
        system->setSoftHorizontalResize(c.soft);
        // Requests are stated for the whole system, header included, so the header is added to the
        // table's figure. A negative value means unset and has to be passed on unchanged.
        system->setRequestedWidth(c.requested < 0 ? c.requested : c.requested + header);
        EXPECT_EQ(system->scaleToRequestedWidth(c.value), c.expected)
            << "requested " << c.requested << " soft " << c.soft << " value " << c.value;
    }
    // size() adds the header to the scaled width.
    system->setSoftHorizontalResize(false);
    system->setRequestedSize(header + 2 * natural, 0);
    EXPECT_EQ(system->size().width(), header + 2 * natural);
    // A request leaves the natural size alone, so later requests are again measured against the
    // same base.
    EXPECT_EQ(system->naturalSize().width(), header + natural);
    // The bars share the requested width.
    int sum = 0;
    for (int bar = 0; bar <= 1; ++bar)
        sum += system->barWidth(bar);
    // The sum must match to the pixel, otherwise the bars would end before or beyond the staff
    // lines.
    EXPECT_EQ(sum, 2 * natural);
}

TEST(ScoreSystem, ApplyStylesheetReturnsTheSmallestLevelOfTheChangedKeys)
{
    auto shown = guitar();
    auto system = shown.system(0, 0);
    struct Case
    {
        const char* what;
        std::function<void(KVRendererStylesheet&)> change;
        // Smaller levels win. The answer 6 covers an unchanged sheet and also keys such as
        // System/bracketWidth, so getting 6 does not prove that no value differs.
        int level;
    } cases[] = {
        {"nothing", [](KVRendererStylesheet&) {}, 6},
        {"hideLyrics", [](KVRendererStylesheet& s) { s.setBoolValue("System/hideLyrics", true); },
         3},
        {"hideLyrics and marginAfterLastNote",
         [](KVRendererStylesheet& s) {
             // hideLyrics alone gives 3, so the 1 expected here comes from marginAfterLastNote,
             // and the minimum of both is returned.
             s.setBoolValue("System/hideLyrics", true);
             s.setFloatValue("System/marginAfterLastNote", 2.5f);
         },
         1},
        {"insertSize", [](KVRendererStylesheet& s) { s.setIntValue("System/insertSize", 5); }, 2},
        {"bracketWidth",
         [](KVRendererStylesheet& s) { s.setFloatValue("System/bracketWidth", 0.75f); }, 6},
        {"cursorInsertSize",
         [](KVRendererStylesheet& s) { s.setIntValue("Global/cursorInsertSize", 9); }, 1},
        // The staff renderers' keys count too.
        {"Staff/repeatWidth",
         [](KVRendererStylesheet& s) { s.setFloatValue("Staff/repeatWidth", 0.9f); }, 6},
        {"Staff/drawSlOnSlides",
         [](KVRendererStylesheet& s) { s.setBoolValue("Staff/drawSlOnSlides", true); }, 3},
        {"Staff/hopoMode and drawSlOnSlides",
         [](KVRendererStylesheet& s) {
             // The same minimum applies to keys of the staff renderers: drawSlOnSlides alone gives
             // 3, and hopoMode brings the result down to 1.
             s.setIntValue("Staff/hopoMode", 1);
             s.setBoolValue("Staff/drawSlOnSlides", true);
         },
         1},
        {"StandardNotation/drawBends",
         [](KVRendererStylesheet& s) { s.setBoolValue("StandardNotation/drawBends", true); }, 1},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy, so the renderer's sheet stays unchanged and can serve
        // as the baseline.
        KVRendererStylesheet sheet(shown.stylesheet);
        EXPECT_EQ(system->applyStylesheet(&sheet), 6) << "back to the renderer's sheet";
        c.change(sheet);
        EXPECT_EQ(system->applyStylesheet(&sheet), c.level) << c.what;
        // Levels come from comparing with the values applied last, so a second call with the same
        // sheet finds no difference.
        EXPECT_EQ(system->applyStylesheet(&sheet), 6) << c.what << ", applied twice";
        // Going back to the baseline is part of each case. If hideLyrics stayed applied, the next
        // case's first call would see it change back and report 3 instead of 6.
        system->applyStylesheet(&shown.stylesheet);
    }
}

TEST(ScoreSystem, DrawingOffsetsStepAcrossEmptyAndCollapsedBars)
{
    // Bar 1 is empty after notes; bar 3 opens a multi-rest that bars 4 and 5 continue, so
    // these two collapse.
    ScoreBuilder builder;
    // The resulting offsets are 0, 1, 2, 3 in bar 0, 0 and 2 in bar 2, and 0 in bars 3 and 6. Bars
    // 1, 4 and 5 add none.
    builder.bars(7).track("piano").at(0).beats("4@60 4@62 4@64 4@65").at(2).beats("2@67 2@69");
    builder.at(3).beats("1").at(4).beats("1").at(5).beats("1").at(6).beats("4@60");
    Shown shown(builder.build(), {1});
    // Multi-rests are switched on before the system is laid out, because collapsing is decided
    // while the bars are measured.
    shown.view->setMultiRest(true);
    ASSERT_TRUE(shown.impl->allowMultirests());
    auto system = shown.system(0, 6);
    EXPECT_FALSE(system->isBarCollapsed(1));
    EXPECT_TRUE(system->isBarEmpty(1));
    EXPECT_FALSE(system->isBarCollapsed(3));
    // The opening bar keeps its offset, as it is where the whole rest is drawn. The collapsed bars
    // keep neither offsets nor width.
    EXPECT_TRUE(system->hasDrawingOffsets(3));
    for (int bar : {4, 5}) {
        EXPECT_TRUE(system->isBarCollapsed(bar)) << "bar " << bar;
        EXPECT_TRUE(system->isBarEmpty(bar)) << "bar " << bar;
        EXPECT_EQ(system->barLayout(bar).naturalWidth, 0);
        EXPECT_EQ(system->barLayout(bar).signatureSpacing, 0);
    }

    struct Floor
    {
        int bar;
        rational offset;
        // The nearest drawing offset at or before the given one: 5/2 in bar 0 gives 2. An offset
        // before the first is raised to the first, so -1 gives 0.
        rational floor;
    } floors[] = {
        {0, rational(5, 2), rational(2)}, {0, rational(2), rational(2)},
        {0, rational(9), rational(3)},    {0, rational(-1), rational(0)},
        {2, rational(1), rational(0)},    {2, rational(3), rational(2)},
    };
    for (const Floor& f : floors)
        EXPECT_EQ(system->floorDrawingOffset(f.bar, f.offset), f.floor)
            << "bar " << f.bar << " offset " << f.offset;

    struct Step
    {
        int bar;
        rational offset;
        // When the step fails, bar and offset must come back as they were passed in, which is why
        // the failing rows repeat their start.
        bool moved;
        int toBar;
        rational toOffset;
    } steps[] = {
        {0, rational(1), true, 0, rational(2)},
        {0, rational(3), true, 2, rational(0)},        // over the empty bar 1
        {3, rational(0), true, 6, rational(0)},        // over the collapsed bars 4 and 5
        {6, rational(0), false, 6, rational(0)},       // the system's last offset
        {0, rational(1, 2), false, 0, rational(1, 2)}, // not an offset of the bar
        {9, rational(0), false, 9, rational(0)},       // outside the system
    };
    for (const Step& s : steps) {
        // advanceDrawingOffset() writes its result into both arguments, so it gets copies and the
        // row stays usable in the messages.
        int bar = s.bar;
        rational offset = s.offset;
        EXPECT_EQ(system->advanceDrawingOffset(bar, offset), s.moved)
            << "from bar " << s.bar << " offset " << s.offset;
        EXPECT_EQ(bar, s.toBar);
        EXPECT_EQ(offset, s.toOffset);
    }
    EXPECT_TRUE(system->hasNextDrawingOffset(2, rational(0)));
    // hasNextDrawingOffset() looks within the bar only. Offset 2 is the last of bar 2, although
    // advancing from it could still move on to bar 3.
    EXPECT_FALSE(system->hasNextDrawingOffset(2, rational(2)));
    EXPECT_EQ(system->nextDrawingOffset(0, rational(1)), rational(2));

    // One flat spacing list: bar 6's record follows bar 0's four, bar 2's two and bar 3's one.
    EXPECT_EQ(system->firstOffsetSpacing(6), 7);
    EXPECT_EQ(&system->offsetSpacing(6, rational(0)), &system->offsetSpacings()[7]);
    // Addresses are compared, so the lookup must return the list's own record and not a copy. Bar
    // 2 starts after bar 0's four records, so its second offset is at 4 + 1 = 5.
    EXPECT_EQ(&system->offsetSpacing(2, rational(2)), &system->offsetSpacings()[5]);
    EXPECT_LT(system->offsetSpacing(0, rational(1)).x, system->offsetSpacing(0, rational(2)).x);

    // Bars outside answer instead of failing.
    EXPECT_EQ(system->signatureSpacing(9), 0);
    EXPECT_FALSE(system->barMetrics(9).has_value());
    const auto metrics = system->barMetrics(0);
    ASSERT_TRUE(metrics.has_value());
    const int spacing = metrics->signatureSpacing;
    EXPECT_EQ(spacing, system->barLayout(0).signatureSpacing);
    EXPECT_GT(spacing, 0);
    EXPECT_EQ(metrics->naturalWidth, system->barLayout(0).naturalWidth);
    EXPECT_FALSE(system->hasDrawingOffset(9, rational(0)));
}

TEST(ScoreSystem, RectanglesAndBeatPositionsFollowTheRecords)
{
    auto shown = guitar(3);
    auto system = shown.system(0, 2, true);
    const int header = system->headerStartX();
    for (int staff = 0; staff < 2; ++staff) {
        // The layout's top is relative to originY, while the rectangles are in system coordinates
        // with the header as the left edge of the lines.
        const StaffLayout& layout = system->staffLayout(staff);
        const QRect lines = system->staffLinesRect(staff);
        const QRect rect = system->staffRect(staff);
        EXPECT_EQ(lines.left(), header);
        EXPECT_EQ(lines.top(), layout.originY);
        EXPECT_EQ(lines.height(), layout.linesHeight);
        EXPECT_EQ(rect.top(), layout.originY + layout.top);
        EXPECT_EQ(rect.height(), layout.height);
        EXPECT_TRUE(rect.contains(lines)) << "staff " << staff;
        // The bands widen the rectangle only upwards and downwards; left and right edges stay
        // those of the staff.
        EXPECT_EQ(system->staffRectWithExtents(staff),
                  rect.adjusted(0, -layout.bandsAbove, 0, layout.bandsBelow));
    }
    // The staff extent of the last bar: 5 spaces on notation; the tablature's reaches from its
    // top string past its rhythm lanes.
    const int space = shown.impl->spaceSize();
    EXPECT_EQ(system->staffLinesRect(0).height(), 5 * space);
    // Entry 1 is made current first, so its renderer is asked for the extent with the tablature as
    // the current staff.
    system->setCurrentStaff(1);
    const auto [top, bottom] =
        system->staffRendererOfEntry(1)->staffExtent(shown.score->track(0)->bar(2));
    EXPECT_EQ(system->staffLinesRect(1).height(), bottom - top);
    // Six strings have five gaps, each scaled by the tablature's 1.5 and cut to whole pixels: a
    // space of 10 gives at least 5 * 15 = 75.
    EXPECT_GE(bottom - top, 5 * int(space * 1.5f));

    // Natural size: offsets stay at their natural x; the bars follow one another.
    system->setRequestedSize(0, 0);
    for (int bar = 0; bar <= 2; ++bar) {
        EXPECT_EQ(system->barX(bar), header + system->barLayout(bar).x);
        for (const rational& offset : system->offsetSets()[size_t(bar)])
            EXPECT_EQ(system->offsetX(bar, offset),
                      system->barX(bar) + system->offsetSpacing(bar, offset).x);
    }
    // Stretched: the part before the first beat keeps its width, the rest stretches.
    system->setSoftResize(false);
    system->setRequestedSize(header + 2 * system->naturalWidth(), 0);
    const OffsetSpacing& first = system->offsetSpacing(1, rational(0));
    // The first offset's distance from the bar's left edge is not scaled, so signatures and other
    // marks before it keep their room.
    EXPECT_EQ(system->offsetX(1, rational(0)), system->barX(1) + first.x);
    EXPECT_GT(system->offsetX(1, rational(1)) - system->offsetX(1, rational(0)),
              system->offsetSpacing(1, rational(1)).x - first.x);
    const QRect bar1 = system->barRect(1, 1);
    // barX() includes the system's position and barRect() does not, so the position is subtracted
    // before comparing.
    EXPECT_EQ(bar1.left(), system->barX(1) - system->position().x());
    EXPECT_EQ(bar1.width(), system->barWidth(1));
    EXPECT_EQ(bar1.top(), system->staffRect(1).top());
}

TEST(ScoreSystem, NoteLinesHitZonesAndTheLayoutCache)
{
    auto shown = guitar();
    auto system = shown.system(0, 1);
    const kv::Beat* beat = shown.score->track(0)->bar(0)->voice(0)->beat(1);
    const kv::Note* note = beat->notes().front();
    ASSERT_EQ(note->string(), 2);
    // Tablature counts strings from the top: six strings, string 2 is line 3.
    EXPECT_EQ(system->lineOfNote(1, note), 3);
    EXPECT_EQ(system->lineOfNote(0, note), system->staffRendererOfEntry(0)->lineOfNote(note));
    EXPECT_EQ(system->lineOfNote(5, note), 0) << "outside the system";
    EXPECT_EQ(system->lineOfNote(1, nullptr), 0);

    system->addHitZone(ClefZone, QRect(0, 0, 10, 10), 0, 0);
    // The zones overlap from 5 to 9. A QRect of size 10 starting at 5 has 14 as its last pixel, so
    // (14, 14) still hits and (15, 15) misses.
    system->addHitZone(BankChangeZone, QRect(5, 5, 10, 10), 1, 7);
    ASSERT_NE(system->hitZoneAt(QPoint(7, 7)), nullptr);
    EXPECT_EQ(system->hitZoneAt(QPoint(7, 7))->type, ClefZone) << "the first recorded wins";
    EXPECT_EQ(system->hitZoneAt(QPoint(14, 14))->data, 7) << "edges included";
    EXPECT_EQ(system->hitZoneAt(QPoint(15, 15)), nullptr);

    // The cache starts filled to show that a refused bar, here 4 in a system of bars 0 and 1,
    // empties it and leaves no stale numbers.
    QVector<int> cache{1, 2, 3};
    EXPECT_FALSE(system->saveBarLayout(4, cache));
    EXPECT_TRUE(cache.isEmpty());
    ASSERT_TRUE(system->saveBarLayout(1, cache));
    const auto& offsets = system->offsetSets()[1];
    // The system's part; the staff renderers' parts follow it.
    ASSERT_GT(cache.size(), 1 + 6 * int(offsets.size()) + 1);
    EXPECT_EQ(cache[0], int(offsets.size()));
    const int base = system->offsetSpacing(1, rational(0)).x;
    int i = 1;
    for (const rational& offset : offsets) {
        const OffsetSpacing& s = system->offsetSpacing(1, offset);
        EXPECT_EQ(rational(cache[i], cache[i + 1]), offset);
        EXPECT_EQ(cache[i + 2], s.lead);
        EXPECT_EQ(cache[i + 3], s.left);
        // Positions are saved relative to the bar's first offset, so they do not depend on how
        // much room the signatures before it take.
        EXPECT_EQ(cache[i + 4], s.x - base);
        EXPECT_EQ(cache[i + 5], s.width);
        i += 6;
    }
    // After four offsets i has gone from 1 to 25. This last number is the width from the first
    // offset to the end of the bar.
    EXPECT_EQ(cache[i], system->barLayout(1).naturalWidth - base);
}
