#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/layoutreport.h"
#include "renderer/shownscore.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"
#include "utils/variant.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

TEST(SystemBuilding, StoredLayoutsAreRepairedToCoverEveryBar)
{
    struct Case
    {
        QList<int> stored;
        int bars;
        QList<int> repaired;
    };
    // The default count per system is 4.
    const Case cases[] = {
        {{4, 4}, 10, {4, 4, 2}}, // missing 2: the last count cannot grow, 2 is appended
        {{4, 3}, 8, {4, 4}},     // one missing, the last count smaller than the one before
        {{4, 4}, 9, {4, 4, 1}},  // one missing, the last count not smaller
        {{1}, 3, {3}},           // the last count grows up to the default
        {{2, 2}, 10, {2, 4, 4}}, // grows to the default, then appends
        {{4, 4, 4}, 6, {4, 2}},  // excess taken from the last systems, emptied ones removed
        {{4, 4}, 8, {4, 4}},     // already right
    };
    for (const Case& c : cases) {
        Shown shown(c.bars);
        ASSERT_TRUE(shown.model().setFullScoreSystemsLayout(c.stored));
        shown.renderer->setScoreView(shown.view.get());
        EXPECT_EQ(shown.model().fullScoreSystemsLayout(), c.repaired)
            << c.stored.size() << " counts, " << c.bars << " bars";
        ASSERT_EQ(shown.impl->systems().size(), size_t(c.repaired.size()));
        int first = 0;
        for (size_t i = 0; i < shown.impl->systems().size(); ++i) {
            EXPECT_EQ(shown.impl->systems()[i]->firstBar(), first);
            first += c.repaired[int(i)];
        }
    }
}

TEST(SystemBuilding, MusicWithoutStoredLayoutIsFilledByWidth)
{
    Shown shown(40);
    shown.renderer->setScoreView(shown.view.get());
    const QList<int> counts = shown.model().fullScoreSystemsLayout();
    int sum = 0;
    for (int n : counts) {
        EXPECT_GE(n, 1);
        sum += n;
    }
    EXPECT_EQ(sum, 40);
    // Each automatic system is as full as the content width allows: its bars fit, one more
    // group would not (the last system excepted).
    const int available =
        shown.impl->firstPageContentRect().width() - shown.impl->placementMargin();
    for (const KVScoreSystem* system : shown.impl->systems())
        EXPECT_LE(system->naturalSize().width(), available + 200);

    // Only a system's first bar carries the clef, key and time: later systems (past the first
    // one's margin) take bars while they fit, counting that start part once.
    const auto& measures = shown.impl->barMeasures();
    const auto& systems = shown.impl->systems();
    ASSERT_GE(systems.size(), 3u);
    for (size_t i = 1; i + 1 < systems.size(); ++i) {
        const int first = systems[i]->firstBar();
        const int last = systems[i]->lastBar();
        int width = measures[first].startPartWidth;
        for (int bar = first; bar <= last; ++bar)
            width += measures[bar].contentWidth;
        EXPECT_LT(width, available) << "system " << i;
        EXPECT_GE(width + measures[last + 1].contentWidth, available) << "system " << i;
    }
}

TEST(SystemBuilding, EmptyScoreGetsAFixedBarCountPerSystem)
{
    Shown shown(10, false);
    shown.renderer->setScoreView(shown.view.get());
    // "SystemBarCount" is 3 unless the user set it.
    EXPECT_EQ(shown.model().fullScoreSystemsLayout(), (QList<int>{3, 3, 3, 1}));
    // Width ratios from the natural widths are stored for the bars of every system but the
    // last: they share a system's width, the first bar with its signatures the widest.
    const kv::MasterTrack* master = shown.model().masterTrack();
    double sum = 0.0;
    for (int bar = 0; bar < 3; ++bar)
        sum += master->masterBar(bar)->attribute(0x43000200).getDouble();
    EXPECT_NEAR(sum, 1.0, 1e-9);
    EXPECT_GT(master->masterBar(0)->attribute(0x43000200).getDouble(),
              master->masterBar(1)->attribute(0x43000200).getDouble());
    EXPECT_FALSE(master->masterBar(9)->hasAttribute(0x43000200));
}

// A score of rests only gets the fixed count per system, but a system never squeezes its beats
// onto each other: where the bars do not fit at their natural widths it takes fewer.
TEST(SystemBuilding, FixedBarCountsTakeFewerBarsThanDoNotFit)
{
    testsupport::ScoreBuilder builder;
    builder.bars(6).track("piano");
    for (int bar = 0; bar < 6; ++bar)
        builder.at(bar).beats("16 32 64 128 128 64 32 16 32 64 128 128 64 32 16 "
                              "16 32 64 128 128 64 32 16 32 64 128 128 64 32 16");
    const std::unique_ptr<kv::Score> score = builder.build();
    kv::ScoreView view;
    view._setParentScore(score.get());
    view.insertAccordingToTrackIndex(0, 2);
    KVRendererStylesheet stylesheet;
    KVRenderer renderer(nullptr, &stylesheet);
    renderer.resize(1000, 800);
    renderer.show();
    renderer.setScoreView(&view);
    KVRendererImpl* impl = RendererProbe::core(renderer);

    const int available = impl->firstPageContentRect().width() - impl->placementMargin();
    const auto& measures = impl->barMeasures();
    ASSERT_EQ(measures.size(), 6);
    // The premise: a bar fits alone, three of them do not.
    EXPECT_LT(measures[1].startPartWidth + measures[1].contentWidth, available);
    EXPECT_GT(measures[1].startPartWidth + 3 * measures[1].contentWidth, available);
    for (const KVScoreSystem* system : impl->systems()) {
        const int first = system->firstBar();
        int width = measures[first].startPartWidth;
        for (int bar = first; bar <= system->lastBar(); ++bar)
            width += measures[bar].contentWidth;
        EXPECT_LT(width, available) << "bars " << first << "-" << system->lastBar();
        // Every beat's box clears the one before it.
        for (int bar = first; bar <= system->lastBar(); ++bar) {
            int previousRight = INT_MIN;
            for (const utils::rational& offset : system->offsetSets()[size_t(bar - first)]) {
                const OffsetSpacing& spacing = system->offsetSpacing(bar, offset);
                const int x = system->offsetX(bar, offset);
                EXPECT_GE(x + spacing.left - spacing.lead, previousRight)
                    << "bar " << bar << " offset " << offset.toDouble();
                previousRight = x + spacing.left + spacing.width;
            }
        }
    }
    EXPECT_GT(impl->systems().size(), 2u);
}

TEST(SystemBuilding, SimileBarsStayWithTheNextBar)
{
    Shown shown(12);
    ASSERT_TRUE(shown.bar(0, 3)->setSimileMark(kv::Bar::DoubleSimileFirst));
    ASSERT_TRUE(shown.bar(1, 7)->setSimileMark(kv::Bar::DoubleSimileFirst));
    // The last bar has no next bar: it closes its own group instead of being left out.
    ASSERT_TRUE(shown.bar(0, 11)->setSimileMark(kv::Bar::DoubleSimileFirst));
    ASSERT_TRUE(shown.model().setFullScoreSystemsLayout({4, 4, 4}));
    shown.renderer->setScoreView(shown.view.get());

    const QVector<BarGroup> groups = shown.impl->barGroups();
    int next = 0;
    for (const BarGroup& group : groups) {
        EXPECT_EQ(group.firstBar, next) << "every bar in exactly one group";
        next = group.lastBar + 1;
    }
    EXPECT_EQ(next, 12);
    EXPECT_TRUE(groups.contains(BarGroup{3, 4}));
    EXPECT_TRUE(groups.contains(BarGroup{7, 8}));
    EXPECT_TRUE(groups.contains(BarGroup{11, 11}));
    // Stored counts never end a system between a simile bar and the next: [4, 4, 4] becomes
    // systems 0-4, 5-8, 9-11.
    ASSERT_EQ(shown.impl->systems().size(), 3u);
    EXPECT_EQ(shown.impl->systems()[0]->lastBar(), 4);
    EXPECT_EQ(shown.impl->systems()[1]->lastBar(), 8);
    EXPECT_EQ(shown.impl->systems()[2]->lastBar(), 11);
}

TEST(SystemBuilding, RestingBarsBecomeOneMultiRest)
{
    Shown shown(20, true, 6, 13);
    shown.view->setMultiRest(true);
    ASSERT_TRUE(shown.model().setFullScoreSystemsLayout({4, 4, 4, 4, 4}));
    shown.renderer->setScoreView(shown.view.get());

    const QVector<BarGroup> groups = shown.impl->barGroups();
    EXPECT_TRUE(groups.contains(BarGroup{6, 13}));
    EXPECT_EQ(shown.impl->multiRestLength(6), 8);
    for (int bar = 7; bar <= 13; ++bar)
        EXPECT_TRUE(shown.impl->isBarHiddenInMultiRest(bar)) << bar;
    EXPECT_FALSE(shown.impl->isBarHiddenInMultiRest(6));
    // A stored count ending inside the multi-rest is extended to its end.
    const KVScoreSystem* system = shown.impl->systemOfBar(6, 0);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->lastBar(), 13);
    EXPECT_TRUE(system->isBarCollapsed(9));
    EXPECT_EQ(system->barWidth(9), 0);

    // A repeat start breaks the run; without multi-rests shown each bar stands alone.
    shown.model().masterTrack()->masterBar(10)->setRepeatStart(true);
    shown.renderer->updateAll();
    EXPECT_TRUE(shown.impl->barGroups().contains(BarGroup{6, 9}));
    EXPECT_TRUE(shown.impl->barGroups().contains(BarGroup{10, 13}));
    shown.view->setMultiRest(false);
    shown.renderer->updateAll();
    EXPECT_TRUE(shown.impl->barGroups().contains(BarGroup{7, 7}));
}

TEST(SystemBuilding, OneBarEditRebuildsOnlyItsSystem)
{
    Shown shown(40);
    ASSERT_TRUE(shown.model().setFullScoreSystemsLayout(QList<int>(10, 4)));
    shown.renderer->setScoreView(shown.view.get());
    const std::vector<KVScoreSystem*> before = shown.impl->systems();
    ASSERT_EQ(before.size(), 10u);

    shown.bar(0, 21)->voice(0)->beat(0)->addStringedNote(6, 7);
    shown.renderer->updateBar(21);
    const std::vector<KVScoreSystem*>& after = shown.impl->systems();
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(shown.impl->systemsBuiltByLastUpdate(), 1);
    for (size_t i = 0; i < after.size(); ++i) {
        if (i != 5) {
            EXPECT_EQ(after[i], before[i]) << "system " << i << " kept";
        }
    }
    EXPECT_EQ(after[5]->firstBar(), 20);
    EXPECT_EQ(after[5]->lastBar(), 23);
    // The bar measurement follows the edit.
    EXPECT_EQ(shown.impl->barMeasures()[21].layoutCache, shown.impl->measureBar(21).layoutCache);
}

TEST(SystemBuilding, EachBarIsLaidOutOnceByMeasuringAndReadBackByItsSystem)
{
    Shown shown(40);
    ASSERT_TRUE(shown.model().setFullScoreSystemsLayout(QList<int>(10, 4)));
    shown.renderer->setScoreView(shown.view.get());
    EXPECT_EQ(shown.impl->barLayoutsComputed(), 40);
    EXPECT_EQ(shown.impl->barLayoutsReadBack(), 40);

    // An edit measures its bar again, which its new system reads back; the other bars of that
    // system were measured by an earlier pass and are laid out afresh.
    shown.bar(0, 21)->voice(0)->beat(0)->addStringedNote(6, 7);
    shown.renderer->updateBar(21);
    EXPECT_EQ(shown.impl->barLayoutsComputed(), 40 + 1 + 3);
    EXPECT_EQ(shown.impl->barLayoutsReadBack(), 40 + 1);

    // Systems rebuilt without measuring lay out every bar.
    shown.impl->relayoutSystems();
    EXPECT_EQ(shown.impl->barLayoutsComputed(), 40 + 4 + 40);
    EXPECT_EQ(shown.impl->barLayoutsReadBack(), 40 + 1);
}

TEST(SystemBuilding, ResetLayoutFromBarKeepsTheSystemsBefore)
{
    Shown shown(40);
    ASSERT_TRUE(shown.model().setFullScoreSystemsLayout(QList<int>(10, 4)));
    shown.renderer->setScoreView(shown.view.get());
    shown.impl->resetLayoutFromBar(10, false);
    const QList<int> counts = shown.model().fullScoreSystemsLayout();
    ASSERT_GE(counts.size(), 3);
    EXPECT_EQ(counts[0], 4);
    EXPECT_EQ(counts[1], 4);
    EXPECT_EQ(counts[2], 2) << "the system reaching past bar 10 is cut there";
    int sum = 0;
    for (int n : counts)
        sum += n;
    EXPECT_EQ(sum, 40);
}

// A layout made in slices between events (bars measured in reading order, each system built and
// placed as soon as its bars are) is the layout made at once, in every display mode and with
// every kind of stored layout repair: the same systems, pages and places, the same counts and
// width ratios written into the score, each bar laid out once.
TEST(SystemBuilding, ALayoutMadeInSlicesIsTheLayoutMadeAtOnce)
{
    const struct
    {
        const char* name;
        DisplayMode mode;
        int columns;
        bool music;
        QList<int> stored;
        // The first slice lays out the screen it shows, the next ones the rest: one system
        // across the horizontal screen is built at once, as are the last pages of a score in two
        // columns when the screen shows them.
        int slices;
    } cases[] = {
        {"pages filled by width", PageDisplay, 1, true, {}, 2},
        {"two columns of pages", PageDisplay, 2, true, {}, 1},
        {"pages from stored counts, repaired", PageDisplay, 1, true, QList<int>(12, 4), 2},
        {"pages of empty bars", PageDisplay, 1, false, {}, 2},
        {"parchment", ParchmentDisplay, 1, true, {}, 2},
        {"parchment of empty bars", ParchmentDisplay, 1, false, {}, 2},
        {"vertical screen", VerticalScreenDisplay, 1, true, {}, 2},
        {"horizontal screen", HorizontalScreenDisplay, 1, true, {}, 1},
    };
    constexpr int Bars = 60;
    struct Laid
    {
        LayoutReport report;
        std::vector<QRect> systems;
        QRect scene;
        QList<int> counts;
        std::vector<double> ratios;
        long long barLayouts = 0;
        bool operator==(const Laid&) const = default;
    };
    const auto laidOut = [&](const auto& c, bool slices) {
        Shown shown(Bars, c.music);
        if (!c.stored.isEmpty()) {
            EXPECT_TRUE(shown.model().setFullScoreSystemsLayout(c.stored));
        }
        shown.renderer->setDisplayMode(c.mode);
        shown.renderer->setPageColumnCount(c.columns);
        shown.renderer->setLayoutInSlices(slices);
        shown.renderer->setScoreView(shown.view.get());
        QElapsedTimer clock;
        clock.start();
        while (shown.impl->isLayingOut() && clock.elapsed() < 120000)
            QCoreApplication::processEvents();
        EXPECT_FALSE(shown.impl->isLayingOut());
        EXPECT_GE(shown.impl->layoutSlices(), slices ? c.slices : 0);
        Laid laid;
        laid.barLayouts = shown.impl->barLayoutsComputed();
        laid.report = shown.impl->layoutReport();
        for (int i = 0; i < int(shown.impl->systems().size()); ++i)
            laid.systems.push_back(shown.impl->systemRect(i));
        laid.scene = shown.impl->sceneRect();
        laid.counts = shown.model().fullScoreSystemsLayout();
        for (int bar = 0; bar < Bars; ++bar)
            laid.ratios.push_back(shown.model()
                                      .masterTrack()
                                      ->masterBar(bar)
                                      ->attribute(0x43000200, utils::Variant(-1.0))
                                      .getDouble());
        return laid;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Laid atOnce = laidOut(c, false);
        const Laid inSlices = laidOut(c, true);
        EXPECT_GT(atOnce.report.pages.size(), c.mode == PageDisplay ? 1u : 0u);
        EXPECT_EQ(atOnce.barLayouts, Bars);
        EXPECT_TRUE(inSlices == atOnce);
        EXPECT_EQ(inSlices.systems, atOnce.systems);
        EXPECT_EQ(inSlices.counts, atOnce.counts);
        EXPECT_EQ(inSlices.ratios, atOnce.ratios);
    }
}

} // namespace
