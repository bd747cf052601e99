/*
 * Checks how requests to lay a score out again are queued, which requests score events and cursor
 * moves produce, and how much work a stylesheet change causes. The queue tests push triples of
 * type, first bar and last bar straight into a RendererEventQueue. The event tests build a Shown
 * fixture, attach its view to the renderer, raise events on the score and read the renderer's
 * queue before or after it is drained. Because one fixture often serves a whole table of cases,
 * each case first drains what the previous one left. The style tests change the fixture's
 * stylesheet and read the invalidation level the renderer reports.
 */
#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/scorecursor.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderersubscriptions.h"
#include "renderer/renderereventqueue.h"
#include "renderer/shownscore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Queue = std::vector<RendererEvent>;

// Copies the events into a std::vector so that they can be compared with the brace-written Queue
// values of the tests, element by element and in order.
Queue toVector(const QVector<RendererEvent>& events)
{
    return Queue(events.begin(), events.end());
}

// Builds the text for failure messages by appending one group per request, so {2, 3, 5} becomes
// "(2,3,5) ". An empty queue gives an empty string.
std::string describe(const Queue& queue)
{
    std::string text;
    for (const RendererEvent& e : queue)
        text += "(" + std::to_string(e.type) + "," + std::to_string(e.firstBar) + "," +
                std::to_string(e.lastBar) + ") ";
    return text;
}

// Each row starts from an empty queue, so its result depends on its own pushes and their order
// alone. Type 1 is a single bar with the last field 0, type 2 an inclusive range, type 0 a full
// relayout.
TEST(RelayoutQueue, PushesAreNormalisedDroppedAndMerged)
{
    struct Case
    {
        const char* what;
        // Applied in the order written. Order matters: a bar pushed after a range that holds it is
        // dropped, while the same bar pushed before that range stays queued beside it.
        Queue pushes;
        // The exact content expected afterwards, including the order of the requests that remain.
        Queue queued;
    };
    // Adjacency counts for single bars but not between two ranges: bar 6 after 3 to 5 gives 3 to
    // 6, yet the range 6 to 9 stays separate from 3 to 5. In the bridging row, bar 3 touches both
    // 2 and 4, so one push must end in the single range 2 to 4 and not stop after the first join.
    // A full relayout keeps the bar numbers it was pushed with, which is why type 4 with 3 and 7
    // ends as {0, 3, 7}.
    const Case cases[] = {
        {"a one-bar range is one bar", {{2, 5, 5}}, {{1, 5, 0}}},
        {"a reversed range is turned round", {{2, 7, 3}}, {{2, 3, 7}}},
        {"a range ending at -1 is one bar", {{2, 4, -1}}, {{1, 4, 0}}},
        {"a repeated bar is dropped", {{1, 5, 0}, {1, 5, 0}}, {{1, 5, 0}}},
        {"the next bar joins", {{1, 5, 0}, {1, 6, 0}}, {{2, 5, 6}}},
        {"the bar before joins", {{1, 6, 0}, {1, 5, 0}}, {{2, 5, 6}}},
        {"a bar after a range extends it", {{2, 3, 5}, {1, 6, 0}}, {{2, 3, 6}}},
        {"a bar before a range extends it", {{2, 3, 5}, {1, 2, 0}}, {{2, 2, 5}}},
        {"a bar inside a queued range is dropped", {{2, 3, 8}, {1, 5, 0}}, {{2, 3, 8}}},
        {"overlapping ranges join", {{2, 3, 5}, {2, 4, 9}}, {{2, 3, 9}}},
        {"touching ranges stay apart", {{2, 3, 5}, {2, 6, 9}}, {{2, 3, 5}, {2, 6, 9}}},
        {"a range starting before joins", {{2, 4, 9}, {2, 3, 5}}, {{2, 3, 9}}},
        {"a range inside a queued one is dropped", {{2, 3, 9}, {2, 4, 5}}, {{2, 3, 9}}},
        {"a range holding a queued one replaces it", {{2, 4, 5}, {2, 3, 9}}, {{2, 3, 9}}},
        {"a range ending before a bar joins it", {{1, 10, 0}, {2, 5, 9}}, {{2, 5, 10}}},
        {"a bar inside a later range stays", {{1, 6, 0}, {2, 3, 8}}, {{1, 6, 0}, {2, 3, 8}}},
        {"a merge can bridge two requests", {{1, 2, 0}, {1, 4, 0}, {1, 3, 0}}, {{2, 2, 4}}},
        {"a full relayout drops everything queued", {{1, 2, 0}, {2, 5, 9}, {0, 0, 0}}, {{0, 0, 0}}},
        {"nothing is queued after a full relayout",
         {{0, 0, 0}, {1, 2, 0}, {2, 5, 9}, {3, 4, 4}, {5, 0, 0}, {6, 0, 0}},
         {{0, 0, 0}}},
        {"type 4 is queued as a full relayout", {{1, 2, 0}, {4, 3, 7}}, {{0, 3, 7}}},
        {"one vertical and one rebuild request at most",
         {{5, 0, 0}, {6, 1, 0}, {5, 0, 0}, {6, 2, 0}},
         {{5, 0, 0}, {6, 1, 0}}},
        {"added bars are never merged",
         {{3, 4, 4}, {3, 4, 4}, {1, 5, 0}},
         {{3, 4, 4}, {3, 4, 4}, {1, 5, 0}}},
    };
    for (const Case& c : cases) {
        // A new queue per row is needed because a queued full relayout swallows later pushes and
        // would spoil the rows after it.
        RendererEventQueue queue;
        for (const RendererEvent& e : c.pushes)
            queue.push(e.type, e.firstBar, e.lastBar);
        EXPECT_EQ(toVector(queue.events()), c.queued)
            << c.what << ": got " << describe(toVector(queue.events()));
    }
}

// Types outside the known set, here one above and one below it, must make push return false and
// leave the queue as it was.
TEST(RelayoutQueue, UnknownTypesAreReportedAndDropped)
{
    RendererEventQueue queue;
    // Capturing has to start before the pushes and end before the comparison, since the message
    // goes to standard output and is checked to the letter.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(queue.push(7, 0, 0));
    EXPECT_FALSE(queue.push(-1, 0, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    // The two literals join into one string, one line for each rejected push.
    EXPECT_EQ(out, "KVRendererImpl::pushEvent : unknown event type\n"
                   "KVRendererImpl::pushEvent : unknown event type\n");
    EXPECT_TRUE(queue.isEmpty());
}

// Every event id the renderer must follow, and nothing else.
TEST(ScoreEvents, TheRendererFollowsItsEventsWhileItShowsTheScore)
{
    // Indices into the score's signal container, listed by hand so that an event added to or lost
    // from the subscriptions shows up as a difference.
    const std::set<std::size_t> expected = {3,  4,  8,  9,  11, 12, 14, 15, 16, 17, 18, 23, 24,
                                            25, 26, 27, 33, 35, 36, 37, 38, 39, 40, 41, 45, 46,
                                            47, 49, 50, 51, 52, 53, 54, 55, 56, 59, 60, 61, 62,
                                            63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74};
    // A set swallows repeated values, so this catches an id typed twice in the list above.
    ASSERT_EQ(expected.size(), 51u);
    Shown shown(4);
    // Adds up the connected slots over the event types in KVRendererSubscriptions. std::apply
    // unpacks a default-constructed tuple whose elements serve for their types alone, and the
    // comma fold adds one count per type.
    const auto liveSlots = [&] {
        std::size_t live = 0;
        std::apply(
            [&](auto... event) {
                ((live +=
                  [&] {
                      // The pointer is null for an event whose signal does not exist, as before
                      // the first connection, and such an event counts as zero.
                      auto* s = shown.score->signalContainer().signal<decltype(event)>();
                      return s ? s->slotCount() : 0;
                  }()),
                 ...);
            },
            KVRendererSubscriptions{});
        return live;
    };
    // Scans all ids and not just the subscribed types, so it also notices a signal created for an
    // event outside the subscription list, which liveSlots cannot see.
    const auto createdEntries = [&] {
        std::set<std::size_t> ids;
        for (std::size_t id = 0; id < kv::evt::EventCount; ++id) {
            if (shown.score->signalContainer().entry(id))
                ids.insert(id);
        }
        return ids;
    };
    // The container must start empty, otherwise entries found later could not be put down to
    // showing the view.
    ASSERT_TRUE(createdEntries().empty());

    shown.renderer->setScoreView(shown.view.get());
    EXPECT_EQ(createdEntries(), expected);
    EXPECT_EQ(liveSlots(), 51u);

    // Showing the view again does not connect twice.
    shown.impl->refreshScoreView();
    EXPECT_EQ(liveSlots(), 51u);

    // Taking the view away has to disconnect all the slots while the renderer lives on.
    shown.renderer->setScoreView(nullptr);
    EXPECT_EQ(liveSlots(), 0u);

    shown.renderer->setScoreView(shown.view.get());
    // Here the renderer is destroyed with the view still set, so its destruction must do the
    // disconnecting. The score outlives it, and a slot left behind would still be called.
    shown.renderer.reset();
    EXPECT_EQ(liveSlots(), 0u);
}

// Each event is raised on the live score of a shown 12-bar view (three systems of four bars),
// after the queue was drained or given a starting request.
TEST(ScoreEvents, EventsBecomeRelayoutRequests)
{
    Shown shown(12);
    shown.renderer->setScoreView(shown.view.get());
    kv::Score& score = *shown.score;
    ASSERT_EQ(shown.impl->barCount(), 12);
    // With two or more systems the last one does not begin at bar 0, so the rows expecting
    // lastSystemBar cannot pass on a plain zero.
    ASSERT_GE(shown.impl->systems().size(), 2u);
    // Taken from the actual layout, because width changes are expected to queue a type 6 request
    // that starts at the last system's first bar.
    const int lastSystemBar = shown.impl->systems().back()->firstBar();
    // The beat sits in the bar with index 2. CoreAttributeChanged carries just the beat, so the
    // handler must find that bar number from it.
    kv::Beat* beatOfBar2 = shown.model().track(0)->bar(2, 0)->voice(0)->beat(1);
    ASSERT_NE(beatOfBar2, nullptr);
    // Bars 1 and 2 are neighbours and merge into the range 1 to 2, while 7 stays a request of its
    // own.
    const int directionBars[] = {1, 2, 7};

    struct Case
    {
        const char* what;
        // Pushed through pushEvent before the event is raised, to show whether the new request
        // joins, replaces or leaves alone what is waiting.
        Queue before;
        std::function<void()> raise;
        Queue after;
    };
    // Returns a closure so that the event is emitted when the row runs, not while the table is
    // being built. The event is held by value, the score by reference.
    const auto send = [&score](auto event) {
        return [&score, event] { score.signalContainer().emitEvent(&score, event); };
    };
    // Requests go through the same merging as direct pushes: MasterBarTimeSignature with 4 and 2
    // is queued as 2 to 4, and the short name's bar 0 joins the waiting bar 1 as 0 to 1. Some
    // events widen their range by a neighbour on each side, cut off at the score's ends:
    // VariationChanged on 4 to 6 gives 3 to 7, and PickupChanged on bar 11 gives 10 to 11 because
    // there is no bar 12.
    const Case cases[] = {
        {"AddBar", {}, send(kv::evt::AddBar{11}), {{3, 11, 11}}},
        {"AddBars", {}, send(kv::evt::AddBars{10, 11}), {{3, 10, 11}}},
        {"RemoveBar", {{1, 2, 0}, {5, 0, 0}}, send(kv::evt::RemoveBar{4}), {{0, 4, 4}}},
        {"RemoveBars", {{2, 2, 5}}, send(kv::evt::RemoveBars{3, 6}), {{0, 3, 6}}},
        {"ModifyBarRange", {}, send(kv::evt::ModifyBarRange{3, 5, 0}), {{2, 3, 5}}},
        {"ModifyBarRangeAllTracks", {}, send(kv::evt::ModifyBarRangeAllTracks{5, 5}), {{1, 5, 0}}},
        {"TrackBankChanged", {}, send(kv::evt::TrackBankChanged{0}), {}},
        {"TrackPlayback", {}, send(kv::evt::TrackPlayback{0, 1}), {}},
        {"BankChanged", {}, send(kv::evt::BankChanged{0, 2, 4}), {{2, 2, 4}}},
        {"SetBarSection", {}, send(kv::evt::SetBarSection{3, nullptr}), {{1, 3, 0}}},
        {"UnsetBarSection", {}, send(kv::evt::UnsetBarSection{3}), {{1, 3, 0}}},
        {"RequestDisplayFullUpdate",
         {{1, 2, 0}},
         send(kv::evt::RequestDisplayFullUpdate{}),
         {{0, 0, 0}}},
        {"BarAttribute layout",
         {},
         send(kv::evt::BarAttribute{0, 2, 0, kv::attr::BarLayout}),
         {{1, 2, 0}}},
        {"BarAttribute width ratio",
         {},
         send(kv::evt::BarAttribute{0, 2, 0, kv::attr::BarWidthRatio}),
         {{6, lastSystemBar, 0}}},
        {"BarAttribute other", {}, send(kv::evt::BarAttribute{0, 2, 0, 0x12345678}), {}},
        {"MasterBarAttribute last system width",
         {},
         send(kv::evt::MasterBarAttribute{1, kv::attr::MasterBarLastSystemWidth}),
         {{6, lastSystemBar, 0}}},
        {"MasterBarAttribute under a full relayout",
         {{0, 0, 0}},
         send(kv::evt::MasterBarAttribute{1, kv::attr::MasterBarWidthRatio}),
         {{0, 0, 0}}},
        {"MasterBarAttribute layout",
         {},
         send(kv::evt::MasterBarAttribute{1, kv::attr::BarLayout}),
         {{1, 1, 0}}},
        {"MasterBarTimeSignature", {}, send(kv::evt::MasterBarTimeSignature{4, 2}), {{2, 2, 4}}},
        {"MasterBarKeySignature", {}, send(kv::evt::MasterBarKeySignature{4, 6}), {{2, 4, 6}}},
        {"MasterBarTripletFeel", {}, send(kv::evt::MasterBarTripletFeel{0, 11}), {{2, 0, 11}}},
        {"MasterBarDirection",
         {},
         send(kv::evt::MasterBarDirection{3, directionBars}),
         {{2, 1, 2}, {1, 7, 0}}},
        {"MasterBarRepeat", {}, send(kv::evt::MasterBarRepeat{6}), {{1, 6, 0}}},
        {"ChordsChanged drains the queue", {{1, 2, 0}}, send(kv::evt::ChordsChanged{0}), {}},
        {"LyricsChanged drains the queue", {{2, 2, 5}}, send(kv::evt::LyricsChanged{0}), {}},
        {"TablatureStateChanged, shown track",
         {{1, 2, 0}},
         send(kv::evt::TablatureStateChanged{1}),
         {{0, 0, 0}}},
        {"SlashStateChanged, track not shown",
         {{1, 2, 0}},
         send(kv::evt::SlashStateChanged{5}),
         {{1, 2, 0}}},
        {"StdNotationStateChanged", {}, send(kv::evt::StdNotationStateChanged{0}), {{0, 0, 0}}},
        {"GuitarTuningChanged", {{2, 3, 4}}, send(kv::evt::GuitarTuningChanged{0}), {{0, 0, 0}}},
        {"CapoChanged", {}, send(kv::evt::CapoChanged{0}), {{0, 0, 0}}},
        {"PartialCapoChanged", {}, send(kv::evt::PartialCapoChanged{0}), {{0, 0, 0}}},
        {"ConcertToneChanged", {}, send(kv::evt::ConcertToneChanged{}), {{0, 0, 0}}},
        {"TrackInstrumentChanged", {}, send(kv::evt::TrackInstrumentChanged{0}), {{0, 0, 0}}},
        {"TrackNameChanged", {}, send(kv::evt::TrackNameChanged{0, nullptr}), {{1, 0, 0}}},
        {"TrackShortNameChanged",
         {{1, 1, 0}},
         send(kv::evt::TrackShortNameChanged{0, nullptr}),
         {{2, 0, 1}}},
        {"MasterBarFreeTime, first bar", {}, send(kv::evt::MasterBarFreeTime{0}), {{2, 0, 1}}},
        {"MasterBarFreeTime, last bar", {}, send(kv::evt::MasterBarFreeTime{11}), {{2, 10, 11}}},
        {"MasterBarDoubleBar", {}, send(kv::evt::MasterBarDoubleBar{9}), {{1, 9, 0}}},
        {"AnacrusisChanged", {}, send(kv::evt::AnacrusisChanged{}), {}},
        {"CoreAttributeChanged, beaming",
         {},
         send(kv::evt::CoreAttributeChanged{beatOfBar2, kv::attr::BeatBeaming}),
         {{1, 2, 0}}},
        {"CoreAttributeChanged, other attribute",
         {},
         send(kv::evt::CoreAttributeChanged{beatOfBar2, 0x43020010}),
         {}},
        {"VariationChanged", {}, send(kv::evt::VariationChanged{0, 4, 6}), {{2, 3, 7}}},
        {"PickupChanged at the end", {}, send(kv::evt::PickupChanged{0, 11, 11}), {{2, 10, 11}}},
        {"LetRingThroughoutChanged", {}, send(kv::evt::LetRingThroughoutChanged{0}), {{1, 0, 0}}},
        {"AutomationChanged twice",
         {{5, 0, 0}},
         send(kv::evt::AutomationChanged{-1, 0}),
         {{5, 0, 0}}},
        {"AutomationChanged under a full relayout",
         {{0, 0, 0}},
         send(kv::evt::AutomationChanged{0, 1}),
         {{0, 0, 0}}},
        {"FullScoreSystemsLayoutChanged",
         {},
         send(kv::evt::FullScoreSystemsLayoutChanged{}),
         {{6, 0, 0}}},
        {"TrackSystemsLayoutChanged",
         {{6, 3, 0}},
         send(kv::evt::TrackSystemsLayoutChanged{0}),
         {{6, 3, 0}}},
    };
    for (const Case& c : cases) {
        // Drains the requests of the previous row, since all rows share one renderer and would
        // otherwise merge with each other.
        shown.impl->processEvents();
        for (const RendererEvent& e : c.before)
            shown.impl->pushEvent(e.type, e.firstBar, e.lastBar);
        c.raise();
        // Compared straight after raising, with no turn of the event loop in between that could
        // empty the queue.
        EXPECT_EQ(toVector(shown.impl->eventQueue()), c.after)
            << c.what << ": got " << describe(toVector(shown.impl->eventQueue()));
    }
}

// In an ordinary view the same event queues a type 5 request and no full relayout, as the table
// above shows.
TEST(ScoreEvents, AutomationChangesOfAMultiRestViewRelayoutEverything)
{
    Shown shown(8);
    shown.renderer->setScoreView(shown.view.get());
    shown.view->setMultiRest(true);
    shown.impl->processEvents();
    // A waiting bar makes the result telling: it must vanish when the full relayout replaces it.
    shown.impl->pushEvent(1, 3, 0);
    shown.score->signalContainer().emitEvent(shown.score.get(), kv::evt::AutomationChanged{0, 1});
    // The parentheses around Queue are needed because the preprocessor would split the macro
    // argument at the commas inside the braces.
    EXPECT_EQ(toVector(shown.impl->eventQueue()), (Queue{{0, 0, 0}}));
}

// Both places that hold a width ratio are covered, the master bar and the bar of a single track,
// and both must lose it when the event arrives.
TEST(ScoreEvents, MultiRestSwitchDropsStoredBarWidths)
{
    Shown shown(8);
    shown.renderer->setScoreView(shown.view.get());
    kv::MasterBar* master = shown.model().masterTrack()->masterBar(5);
    // Asserting that the ratios were stored keeps the later checks honest: a missing attribute
    // then means it was removed, not that it was never set.
    ASSERT_TRUE(master->setAttribute(kv::attr::MasterBarWidthRatio, utils::Variant(0.3)));
    ASSERT_TRUE(shown.bar(1, 5)->setAttribute(kv::attr::BarWidthRatio, utils::Variant(0.3)));
    shown.view->setMultiRest(true);
    // The event follows the switch, so the view already has multi-rests on when the handler runs.
    // The full relayout also replaces anything queued by the attribute changes before it.
    shown.score->signalContainer().emitEvent(shown.score.get(), kv::evt::ScoreViewMultiRest{0});
    EXPECT_FALSE(master->hasAttribute(kv::attr::MasterBarWidthRatio));
    EXPECT_FALSE(shown.bar(1, 5)->hasAttribute(kv::attr::BarWidthRatio));
    EXPECT_EQ(toVector(shown.impl->eventQueue()), (Queue{{0, 0, 0}}));
}

// What a drain does with added bars, measured by the systems it builds.
TEST(ScoreEvents, BarsAddedAtTheEndAreLaidOutAloneAndInTheMiddleEverything)
{
    Shown shown(16);
    shown.renderer->setScoreView(shown.view.get());
    shown.impl->processEvents();
    const std::size_t before = shown.impl->systems().size();
    // Several systems are needed for the comparison below, because with a single one a partial
    // update could not build fewer than the total.
    ASSERT_GE(before, 3u);

    // Index 16 equals the bar count, so this appends. The new bar is number 16, and the drain must
    // leave some of the existing systems unbuilt.
    ASSERT_TRUE(shown.score->insertBars(16, 1));
    EXPECT_EQ(toVector(shown.impl->eventQueue()), (Queue{{3, 16, 16}}));
    shown.impl->processEvents();
    EXPECT_EQ(shown.impl->barMeasures().size(), 17);
    EXPECT_LT(shown.impl->systemsBuiltByLastUpdate(), int(shown.impl->systems().size()));

    // Inserting at index 2 shifts the later bars, so all systems are built again. The count goes
    // from 17 to 19.
    ASSERT_TRUE(shown.score->insertBars(2, 2));
    const Queue queued = toVector(shown.impl->eventQueue());
    // Searches for the request instead of comparing the whole queue, so other requests raised by
    // the insertion do not fail the test.
    EXPECT_NE(std::find(queued.begin(), queued.end(), RendererEvent{3, 2, 3}), queued.end())
        << describe(queued);
    shown.impl->processEvents();
    EXPECT_EQ(shown.impl->barMeasures().size(), 19);
    EXPECT_EQ(shown.impl->systemsBuiltByLastUpdate(), int(shown.impl->systems().size()));
}

TEST(ScoreEvents, RemovingBarsRelaysOutEverythingBeforeThePaint)
{
    Shown shown(12);
    shown.renderer->setScoreView(shown.view.get());
    // This waiting request must disappear: bar numbers queued before a removal may point at other
    // bars afterwards.
    shown.impl->pushEvent(1, 2, 0);
    // Three bars from index 4 are bars 4 to 6, the numbers the full relayout carries, and 12 minus
    // 3 leaves 9.
    ASSERT_TRUE(shown.score->removeBars(4, 3));
    EXPECT_EQ(toVector(shown.impl->eventQueue()), (Queue{{0, 4, 6}}));
    // The event loop lays out before it paints.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.impl->eventQueue().isEmpty());
    EXPECT_EQ(shown.impl->barMeasures().size(), 9);
    // Both ends of a system are inclusive, hence the plus one. Systems left over from the old
    // layout would push the sum above 9.
    int bars = 0;
    for (const KVScoreSystem* system : shown.impl->systems())
        bars += system->lastBar() - system->firstBar() + 1;
    EXPECT_EQ(bars, 9);
}

TEST(ScoreEvents, CursorMovesRelayoutOnlyWhatChanged)
{
    Shown shown(4, true, 2, 2);
    kv::Voice* voice = shown.bar(0, 2)->voice(0);
    ASSERT_NE(voice, nullptr);
    shown.renderer->setScoreView(shown.view.get());
    kv::ScoreCursor* cursor = shown.score->cursor();
    ASSERT_TRUE(cursor->moveToTrackAndBarIndex(0, 0));
    // Drains what showing the view and placing the cursor queued, so that the checks below see the
    // effect of one move at a time.
    shown.impl->processEvents();

    // Inside one complete bar with the same voice: nothing to lay out again.
    ASSERT_TRUE(cursor->moveRight());
    EXPECT_TRUE(shown.impl->eventQueue().isEmpty());

    // Onto the position after the last beat of an empty bar: the beat is not valid, so the bar
    // is laid out again before the next paint.
    ASSERT_TRUE(cursor->moveToTrackAndBarIndex(0, 2));
    EXPECT_FALSE(cursor->isBeatValid());
    EXPECT_EQ(toVector(shown.impl->eventQueue()), (Queue{{1, 2, 0}}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.impl->eventQueue().isEmpty());

    // Hidden renderers ignore cursor moves.
    shown.renderer->hide();
    // The move itself still succeeds, so the empty queue comes from the renderer being hidden and
    // not from a cursor that stayed put.
    ASSERT_TRUE(cursor->moveToTrackAndBarIndex(0, 3));
    EXPECT_TRUE(shown.impl->eventQueue().isEmpty());
}

// Lower levels mean more work: 6 is reported when nothing relevant changed, 1 when everything is
// measured again. When several keys change at once, the smallest of their levels counts.
TEST(StyleChange, TheLowestLevelAmongTheChangedKeysIsRedone)
{
    Shown shown(8);
    // The first call reads the music font against an empty path.
    EXPECT_EQ(shown.impl->lastInvalidationLevel(), 0);
    shown.renderer->setScoreView(shown.view.get());
    KVRendererStylesheet& sheet = shown.stylesheet;

    // Any staff space but 1 measures everything again, whatever else changed.
    sheet.setColorValue(QStringLiteral("Global/backgroundColor"), QColor(1, 2, 3));
    EXPECT_EQ(shown.impl->lastInvalidationLevel(), 1);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        // The exact level expected, or -1 where the test requires no more than a level below 6.
        int level;
    };
    // Picks the setter from the type of the value, so literals must be written with care: 1.25f
    // reaches setFloatValue, but a plain 1.25 is a double and would fall through to the colour
    // branch. The key is kept as a pointer, which is fine for the string literals used here.
    const auto set = [&sheet](const char* key, auto value) {
        return [&sheet, key, value] {
            const QString name = QString::fromLatin1(key);
            if constexpr (std::is_same_v<decltype(value), bool>)
                sheet.setBoolValue(name, value);
            else if constexpr (std::is_same_v<decltype(value), int>)
                sheet.setIntValue(name, value);
            else if constexpr (std::is_same_v<decltype(value), float>)
                sheet.setFloatValue(name, value);
            else
                sheet.setColorValue(name, value);
        };
    };
    // The rows build on each other because they change one stylesheet. The first must stay first:
    // it sets the staff space to 1, and without that the later rows would all report level 1.
    const Case cases[] = {
        {"staff space 1, nothing else changed", set("Global/spaceSizePixel", 1), 6},
        {"again without a change", [&] { shown.impl->styleChanged(); }, 6},
        {"a colour", set("Global/shadowColorEnd", QColor(9, 9, 9)), 6},
        {"the global tempo switch", set("Global/hideGlobalTempo", true), 4},
        {"the sign separator", set("Global/useSystemSignSeparator", true), 4},
        {"the multi-rest switch", set("Global/allowMultirests", false), 2},
        {"a change-detection-only key", set("Global/renderingStyleMode", 3), 1},
        {"a float key", set("Global/stretchFactor", 1.25f), 1},
        {"a key the systems hold", set("System/sameSizeForAllBars", true), -1},
    };
    for (const Case& c : cases) {
        // Lays out what the previous change asked for, so each change meets a renderer with no
        // requests waiting.
        shown.impl->processEvents();
        c.change();
        if (c.level >= 0)
            EXPECT_EQ(shown.impl->lastInvalidationLevel(), c.level) << c.what;
        else
            EXPECT_LT(shown.impl->lastInvalidationLevel(), 6) << c.what;
    }

    // Two keys assigned together: the lower level wins.
    KVRendererStylesheet both(sheet);
    both.setBoolValue(QStringLiteral("Global/hideGlobalTempo"), false);
    both.setBoolValue(QStringLiteral("Global/DrawChords"), false);
    sheet = both;
    EXPECT_EQ(shown.impl->lastInvalidationLevel(), 1);
}

// The level follows the value in the sheet, not the corrected one: spaceSize() is 1 in the end,
// yet the level is 1 and not the 6 that a staff space of 1 gives.
TEST(StyleChange, ANonPositiveStaffSpaceIsStoredAsOne)
{
    for (const int space : {0, -5}) {
        Shown shown(2);
        // Starting from 1 makes the following call a real change of the value, for 0 as well as
        // for -5.
        shown.stylesheet.setIntValue(QStringLiteral("Global/spaceSizePixel"), 1);
        shown.stylesheet.setIntValue(QStringLiteral("Global/spaceSizePixel"), space);
        EXPECT_EQ(shown.impl->spaceSize(), 1) << space;
        EXPECT_EQ(shown.impl->lastInvalidationLevel(), 1) << space;
    }
}

// No view is set here, so there are no systems to compare with and the key leaves the level at 6.
// With a view shown, the same change gives a level below 6.
TEST(StyleChange, TheSystemsKeysCountOnlyWhenThereAreSystems)
{
    Shown shown(4);
    // Needed first, because any other staff space would force level 1 and hide the result of the
    // key under test.
    shown.stylesheet.setIntValue(QStringLiteral("Global/spaceSizePixel"), 1);
    shown.stylesheet.setBoolValue(QStringLiteral("System/sameSizeForAllBars"), true);
    EXPECT_EQ(shown.impl->lastInvalidationLevel(), 6);
}

} // namespace
