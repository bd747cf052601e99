/*
 * Checks that changes made to a score through its undoable setters can be undone and redone, and
 * that they announce the expected events. The tests build a small score, connect an event
 * recorder, apply a change, then walk the score's command stack back and forth and compare the
 * model at the stops. Setters ending in NotUndoable prepare a starting state that stays off the
 * stack, so the undo calls that follow reach only the commands under test. Refused calls must
 * return false and leave the history as it was.
 */
#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/commandstack.h"
#include "kv/functioncommand.h"
#include "kv/instrument.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/track.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kv::evt;
using testsupport::ScoreBuilder;

namespace {

// Four bars, indexed 0 to 3, with the guitar as track 0 and the piano as track 1; the indices and
// ranges in the tests rely on this.
std::unique_ptr<kv::Score> fixture()
{
    return ScoreBuilder().bars(4).track("e-gtr6", "Lead").track("piano", "Keys").build();
}

// Records the ids of the events a command announces (ScoreChanged left out).
struct Ids
{
    // Takes any event type that has an Id, so one recorder can serve several signals and keep
    // their order of arrival.
    template <typename E>
    void onEvent(const E&)
    {
        ids.push_back(E::Id);
    }
    // The fold connects the listed types one after another. It registers this object's address, so
    // the recorder must stay where it is once connected.
    template <typename... E>
    void connect(kv::Score& s)
    {
        (s.signalContainer().connect<E>(this), ...);
    }
    std::vector<int> ids;
};

// One entry per bar, "-" where the attribute is absent, with a space after the last one too.
// Cutting to three characters truncates and does not round: 1.25 becomes "1.250000" and then
// "1.2".
std::string widths(const kv::Score& s)
{
    std::string out;
    for (int b = 0; b < s.barCount(); ++b) {
        const kv::MasterBar* mb = s.masterTrack()->masterBar(b);
        out += mb->hasAttribute(kv::attr::MasterBarWidthRatio)
                   ? std::to_string(mb->attribute(kv::attr::MasterBarWidthRatio).getDouble())
                         .substr(0, 3)
                   : std::string("-");
        out += ' ';
    }
    return out;
}

} // namespace

TEST(CommandStack, UndoRedoWalkTheHistoryAndPushDropsTheUndoneTail)
{
    auto score = fixture();
    Ids events;
    events.connect<CommandStackChanged>(*score);
    kv::CommandStack& stack = score->commandStack();
    int value = 0;
    // Captures the value at the time of the push as the state to return to. Pushing also runs the
    // command, which is why value is 3 after three pushes.
    auto push = [&](int to) {
        const int from = value;
        stack.push(std::make_unique<kv::FunctionCommand>(
            "set " + std::to_string(to), [&value, to] { value = to; },
            [&value, from] { value = from; }));
    };
    // An empty history refuses the undo and announces nothing; the event total at the end depends
    // on that.
    EXPECT_FALSE(stack.undo());
    push(1);
    push(2);
    push(3);
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(stack.undo());
    EXPECT_TRUE(stack.undo());
    EXPECT_EQ(value, 1);
    // After two undos the position lies between "set 1" and "set 2", so the texts name the
    // neighbours on either side.
    EXPECT_EQ(stack.undoText(), "set 1");
    EXPECT_EQ(stack.redoText(), "set 2");
    EXPECT_TRUE(stack.redo());
    EXPECT_EQ(value, 2);
    push(9); // drops "set 3"
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.count(), 3);
    // The command "set 9" was pushed while value was 2, so its undo gives 2 and not the dropped 3.
    EXPECT_TRUE(stack.undo());
    EXPECT_EQ(value, 2);

    // The history is "set 1", "set 2", "set 9" with the last one undone. The limit drops the
    // oldest entry, so the position moves from 2 to 1 along with it.
    stack.setLimit(2);
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.index(), 1);
    stack.clear();
    EXPECT_FALSE(stack.canUndo() || stack.canRedo());
    // Four pushes, three successful undos, one redo, the new limit and the clear make ten
    // announcements.
    EXPECT_EQ(events.ids.size(), 10u);
}

TEST(ScoreCommands, TrackSettersUndoAndRedoWithTheirEvents)
{
    // One row per setter: the change, a reader that turns the affected state into text, the text
    // expected on both sides of the change, and the one event it may announce.
    struct Case
    {
        const char* name;
        std::function<bool(kv::Score&)> apply;
        std::function<std::string(const kv::Track&)> read;
        std::string before, after;
        int eventId;
    };
    const auto colour = [](const kv::Track& t) {
        return std::to_string(t.color()[0]) + "," + std::to_string(t.color()[1]) + "," +
               std::to_string(t.color()[2]);
    };
    const Case cases[] = {
        {"name", [](auto& s) { return s.setTrackName(0, "Rhythm"); },
         [](const kv::Track& t) { return t.name(); }, "Lead", "Rhythm", TrackNameChanged::Id},
        {"short name", [](auto& s) { return s.setTrackShortName(0, "R."); },
         [](const kv::Track& t) { return t.shortName(); }, "", "R.", TrackShortNameChanged::Id},
        {"colour", [](auto& s) { return s.setTrackColor(0, 1, 2, 3); }, colour, "", "1,2,3",
         TrackColorChanged::Id},
        {"solo", [](auto& s) { return s.setTrackPlaybackSolo(0); },
         [](const kv::Track& t) { return std::to_string(t.playbackState()); }, "0", "1",
         TrackPlayback::Id},
        {"mute", [](auto& s) { return s.setTrackPlaybackMute(0); },
         [](const kv::Track& t) { return std::to_string(t.playbackState()); }, "0", "2",
         TrackPlayback::Id},
        {"slash", [](auto& s) { return s.setSlash(0, true); },
         [](const kv::Track& t) { return std::to_string(t.hasSlash()); }, "0", "1",
         SlashStateChanged::Id},
        {"tablature", [](auto& s) { return s.setTablature(0, false); },
         [](const kv::Track& t) { return std::to_string(t.hasTablature()); }, "1", "0",
         TablatureStateChanged::Id},
        {"notation", [](auto& s) { return s.setStdNotation(0, false); },
         [](const kv::Track& t) { return std::to_string(t.hasStandardNotation()); }, "1", "0",
         StdNotationStateChanged::Id},
        {"instrument", [](auto& s) { return s.setTrackInstrument(0, "e-gtr8"); },
         [](const kv::Track& t) {
             return t.instrument()->id() + "/" + std::to_string(t.stringCount());
         },
         "e-gtr6/6", "e-gtr8/8", TrackInstrumentChanged::Id},
    };
    for (const Case& c : cases) {
        // A fresh score per row keeps the stack down to this one command, so a single undo must
        // bring back the starting state.
        auto score = fixture();
        Ids events;
        events.connect<TrackNameChanged, TrackShortNameChanged, TrackColorChanged, TrackPlayback,
                       SlashStateChanged, TablatureStateChanged, StdNotationStateChanged,
                       TrackInstrumentChanged>(*score);
        const kv::Track& t = *score->track(0);
        // An empty "before" takes whatever the catalogue gave the track.
        const std::string before = c.before.empty() ? c.read(t) : c.before;
        ASSERT_EQ(c.read(t), before) << c.name;
        EXPECT_TRUE(c.apply(*score)) << c.name;
        EXPECT_EQ(c.read(t), c.after) << c.name;
        EXPECT_TRUE(score->commandStack().undo());
        EXPECT_EQ(c.read(t), before) << c.name;
        EXPECT_TRUE(score->commandStack().redo());
        EXPECT_EQ(c.read(t), c.after) << c.name;
        ASSERT_FALSE(events.ids.empty()) << c.name;
        // The recorder listens to all the track events in the table, so a setter that announced a
        // foreign one would fail here.
        for (int id : events.ids)
            EXPECT_EQ(id, c.eventId) << c.name;
        // At least one event each for the change, its undo and its redo.
        EXPECT_GE(events.ids.size(), 3u) << c.name;
    }

    // Refused changes record nothing.
    auto score = fixture();
    EXPECT_FALSE(score->setTrackName(5, "x"));
    EXPECT_FALSE(score->setTrackInstrument(0, "no-such-instrument"));
    EXPECT_FALSE(score->commandStack().canUndo());
}

TEST(ScoreCommands, ConcertToneAndCreateBarUndo)
{
    auto score = fixture();
    score->setConcertTone(true);
    EXPECT_TRUE(score->modelPrivate()->concertTone());
    // An index equal to the bar count appends; 9 lies beyond the end and is refused below without
    // a history entry, so the first undo removes the bar and the second reverts the concert tone.
    EXPECT_TRUE(score->createBar(4));
    EXPECT_EQ(score->barCount(), 5);
    EXPECT_FALSE(score->createBar(9));
    score->commandStack().undo();
    EXPECT_EQ(score->barCount(), 4);
    score->commandStack().undo();
    EXPECT_FALSE(score->modelPrivate()->concertTone());
    score->commandStack().redo();
    score->commandStack().redo();
    EXPECT_EQ(score->barCount(), 5);
}

TEST(ScoreCommands, SystemsLayoutsRestoreCountsAndWidths)
{
    auto score = fixture();
    Ids events;
    events.connect<FullScoreSystemsLayoutChanged, TrackSystemsLayoutChanged, MasterBarAttribute,
                   BarAttribute>(*score);
    // Track, staff, first bar and last bar, the last one included.
    kv::ScoreModelRange all{0, 0, 0, 3};
    ASSERT_TRUE(score->setMasterBarAttributeNotUndoable(kv::attr::MasterBarWidthRatio,
                                                        utils::Variant(1.5), all));
    score->setFullScoreSystemsLayoutNotUndoable({2, 2});
    // Forgets whatever the setup announced, so the counts below can come only from the command and
    // its undo.
    events.ids.clear();

    // Resets bars 1 to 2 only, so the outer bars keep their 1.5. Layout and widths form one
    // command, and a single undo restores both.
    EXPECT_TRUE(score->setFullScoreSystemsLayoutAndResetAttributes({3, 1}, 1, 2));
    EXPECT_EQ(score->modelPrivate()->fullScoreSystemsLayout(), (QList<int>{3, 1}));
    EXPECT_EQ(widths(*score), "1.5 - - 1.5 ");
    score->commandStack().undo();
    EXPECT_EQ(score->modelPrivate()->fullScoreSystemsLayout(), (QList<int>{2, 2}));
    EXPECT_EQ(widths(*score), "1.5 1.5 1.5 1.5 ");
    EXPECT_NE(std::count(events.ids.begin(), events.ids.end(), FullScoreSystemsLayoutChanged::Id),
              0);
    EXPECT_NE(std::count(events.ids.begin(), events.ids.end(), MasterBarAttribute::Id), 0);

    // A system of zero bars is refused. The undo after {4} must land on {2, 2}, which also shows
    // that the refused layout was never applied.
    EXPECT_FALSE(score->setFullScoreSystemsLayout({2, 0}));
    EXPECT_TRUE(score->setFullScoreSystemsLayout({4}));
    score->commandStack().undo();
    EXPECT_EQ(score->modelPrivate()->fullScoreSystemsLayout(), (QList<int>{2, 2}));

    kv::Track* keys = score->track(1);
    // The second staff has to exist before the range below can address it.
    keys->setStaffCount(2);
    kv::ScoreModelRange staff1{1, 1, 0, 3};
    score->setBarAttributeNotUndoable(kv::attr::BarWidthRatio, utils::Variant(2.0), staff1);
    EXPECT_TRUE(score->setTrackSystemsLayoutAndResetAttributes(keys, {1, 3}, 0, 3));
    EXPECT_EQ(keys->systemsLayout(), (QList<int>{1, 3}));
    EXPECT_FALSE(keys->bar(2, 1)->hasAttribute(kv::attr::BarWidthRatio));
    score->commandStack().undo();
    // The track had no layout of its own before the command, so undo returns it to empty.
    EXPECT_TRUE(keys->systemsLayout().isEmpty());
    EXPECT_EQ(keys->bar(2, 1)->attribute(kv::attr::BarWidthRatio).getDouble(), 2.0);
    EXPECT_FALSE(score->setTrackSystemsLayout(nullptr, {1}));
    // A track that belongs to another score is refused just like a null one.
    auto other = fixture();
    EXPECT_FALSE(score->setTrackSystemsLayout(other->track(0), {1}));
}

TEST(ScoreCommands, AttributeRangesUndoToEachBarsEarlierState)
{
    auto score = fixture();
    const std::uint32_t id = kv::attr::MasterBarWidthRatio;
    kv::ScoreModelRange bar1{0, 0, 1, 1};
    // Gives bar 1 alone an earlier value, so undo has to restore a mixed state: 1.25 there and no
    // attribute on the others.
    score->setMasterBarAttributeNotUndoable(id, utils::Variant(1.25), bar1);

    Ids events;
    events.connect<MasterBarAttribute, BarAttribute>(*score);
    kv::ScoreModelRange range{0, 0, 0, 2};
    EXPECT_TRUE(score->setMasterBarAttributes(
        id, {utils::Variant(1.0), utils::Variant(2.0), utils::Variant(3.0)}, range));
    EXPECT_EQ(widths(*score), "1.0 2.0 3.0 - ");
    // Bar 3 has no width to remove, yet the call succeeds, and its undo must leave that bar
    // without one.
    EXPECT_TRUE(score->unsetMasterBarAttribute(id, kv::ScoreModelRange{0, 0, 1, 3}));
    EXPECT_EQ(widths(*score), "1.0 - - - ");
    score->commandStack().undo();
    EXPECT_EQ(widths(*score), "1.0 2.0 3.0 - ");
    score->commandStack().undo();
    EXPECT_EQ(widths(*score), "- 1.2 - - ");
    EXPECT_FALSE(events.ids.empty());

    // Refused ranges and values record nothing.
    const int before = score->commandStack().count();
    EXPECT_FALSE(score->setMasterBarAttribute(id, utils::Variant(1.0), {0, 0, 2, 9}));
    // One value for a range of three bars is refused; the accepted call above passed one per bar.
    EXPECT_FALSE(score->setMasterBarAttributes(id, {utils::Variant(1.0)}, range));
    EXPECT_FALSE(
        score->setBarAttribute(kv::attr::BarWidthRatio, utils::Variant(1.0), {7, 0, 0, 0}));
    EXPECT_FALSE(
        score->setBarAttribute(kv::attr::BarWidthRatio, utils::Variant(1.0), {0, 3, 0, 0}));
    // The count still includes the two undone commands. A single recorded change would have cut
    // them off and left 1.
    EXPECT_EQ(score->commandStack().count(), before);

    kv::ScoreModelRange guitar{0, 0, 2, 3};
    EXPECT_TRUE(score->setBarAttribute(kv::attr::BarWidthRatio, utils::Variant(0.5), guitar));
    EXPECT_EQ(score->track(0)->bar(3)->attribute(kv::attr::BarWidthRatio).getDouble(), 0.5);
    score->commandStack().undo();
    EXPECT_FALSE(score->track(0)->bar(3)->hasAttribute(kv::attr::BarWidthRatio));
    // Puts the 0.5 back so that the unset has something to remove and its undo something to
    // restore.
    score->commandStack().redo();
    EXPECT_TRUE(score->unsetBarAttribute(kv::attr::BarWidthRatio, guitar));
    EXPECT_FALSE(score->track(0)->bar(2)->hasAttribute(kv::attr::BarWidthRatio));
    score->commandStack().undo();
    EXPECT_TRUE(score->track(0)->bar(2)->hasAttribute(kv::attr::BarWidthRatio));
}
