/*
 * Checks which events a score sends when it is changed, in what order and with what contents.
 * Recorder subscribes to the types listed in AllEvents and turns each arriving event into a Record
 * of id and text, using the payload() overloads; the main test applies one mutation per fresh
 * score and compares the records with a table. Further tests cover calls that must stay silent,
 * removals that must be announced before the object is gone, and blocked or unsubscribed events.
 * The table uses bare ids, so it depends on the order that AllEvents fixes.
 */
#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/effectchain.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace kv::evt;
using testsupport::ScoreBuilder;

namespace {

// Every event type of the catalogue, in id order.
using AllEvents = std::tuple<
    ScoreLoaded, ScoreCleared, PageSetupChanged, ConcertToneChanged, FullScoreSystemsLayoutChanged,
    AddTrack, RemoveTrack, SwapTrack, TrackNameChanged, TrackShortNameChanged, TrackColorChanged,
    TrackInstrumentChanged, GuitarTuningChanged, TrackTranspositionChanged, CapoChanged,
    PartialCapoChanged, TrackClefChanged, TrackPlayback, LetRingThroughoutChanged,
    TrackChannelStripChanged, TrackEffectChainChanged, TrackDiagramsChanged, TrackStaffCountChanged,
    TrackSystemsLayoutChanged, LyricsChanged, StdNotationStateChanged, TablatureStateChanged,
    SlashStateChanged, ScoreViewAdded, ScoreViewRemoved, ScoreViewSwapped, ScoreViewCleared,
    ScoreViewActivated, ScoreViewMultiRest, ScoreViewRenamed, AddBar, AddBars, RemoveBar,
    RemoveBars, ModifyBarRange, ModifyBarRangeAllTracks, BarAttribute, BarClefChanged,
    BarOttaviaChanged, BarSimileChanged, VariationChanged, BankChanged, PickupChanged,
    RestoreCursorPosition, ScoreCursorMoved, NoteSelected, RequestDisplayUpdate,
    RequestDisplayFullUpdate, PropertyChanged, PropertiesChanged, HeaderAndFooterChanged,
    TrackBankChanged, MasterBarAlternateEndings, MasterBarFermata, SetBarSection, UnsetBarSection,
    MasterBarAttribute, MasterBarTimeSignature, MasterBarKeySignature, MasterBarTripletFeel,
    MasterBarFreeTime, MasterBarDoubleBar, MasterBarDirection, MasterBarRepeat, GlobalTempoChanged,
    AnacrusisChanged, ChordsChanged, CoreAttributeChanged, ScoreChanged, AutomationChanged,
    BeatChanged, NoteChanged, MasteringChanged, ScoreOptionsChanged, CommandStackChanged,
    RequestPlayBeat>;

// Expands to one comparison per tuple position joined with &&, so a single type out of place makes
// the result false. AddTrack, for example, stands at position 5 and must have Id 5.
template <std::size_t... I>
constexpr bool idsAreIndices(std::index_sequence<I...>)
{
    return ((std::tuple_element_t<I, AllEvents>::Id == int(I)) && ...);
}
// Guards against a type missing from the list, which the index check alone would not notice if it
// were the last one. Recorder::connectAll() relies on the list being complete.
static_assert(std::tuple_size_v<AllEvents> == kv::evt::EventCount);
static_assert(idsAreIndices(std::make_index_sequence<std::tuple_size_v<AllEvents>>()),
              "one event type per id 0..80, in order");

std::string text(const std::string* s)
{
    // Names and property values arrive as pointers. A null one becomes visible text, so a wrong
    // event shows up as a failed comparison rather than a crash.
    return s ? *s : std::string("<null>");
}

// Payload of the events the table checks, fields in order; other events show no payload.
template <typename E>
std::string payload(const E&)
{
    // The fallback. An overload for a specific event wins over this template because a
    // non-template is preferred when both match equally well. Rows for events without an overload
    // therefore check id and order, and expect an empty string.
    return {};
}
// Overloads must stand above Recorder. Its onEvent() is a template, and one declared further down
// in this unnamed namespace would not be found, so the fallback would silently give an empty
// payload.
std::string payload(const AddTrack& e)
{
    return std::to_string(e.track);
}
std::string payload(const RemoveTrack& e)
{
    return std::to_string(e.track);
}
std::string payload(const SwapTrack& e)
{
    return std::to_string(e.first) + "," + std::to_string(e.second);
}
std::string payload(const TrackNameChanged& e)
{
    return std::to_string(e.track) + "," + text(e.name);
}
std::string payload(const TrackShortNameChanged& e)
{
    return std::to_string(e.track) + "," + text(e.shortName);
}
std::string payload(const TrackColorChanged& e)
{
    return std::to_string(e.track) + "," + std::to_string(e.rgb[0]) + "," +
           std::to_string(e.rgb[1]) + "," + std::to_string(e.rgb[2]);
}
std::string payload(const StdNotationStateChanged& e)
{
    return std::to_string(e.track);
}
std::string payload(const TablatureStateChanged& e)
{
    return std::to_string(e.track);
}
std::string payload(const SlashStateChanged& e)
{
    return std::to_string(e.track);
}
std::string payload(const TrackBankChanged& e)
{
    return std::to_string(e.track);
}
std::string payload(const AddBar& e)
{
    return std::to_string(e.bar);
}
std::string payload(const RemoveBar& e)
{
    return std::to_string(e.bar);
}
std::string payload(const AddBars& e)
{
    return std::to_string(e.first) + "," + std::to_string(e.last);
}
std::string payload(const RemoveBars& e)
{
    return std::to_string(e.first) + "," + std::to_string(e.last);
}
std::string payload(const ModifyBarRange& e)
{
    return std::to_string(e.first) + "," + std::to_string(e.last);
}
std::string payload(const BarAttribute& e)
{
    // std::hex stays in force for later integers, so the attribute has to come last; track, bar
    // and staff are written in decimal before it.
    std::ostringstream s;
    s << e.track << "," << e.bar << "," << e.staff << "," << std::hex << e.attribute;
    return s.str();
}
std::string payload(const VariationChanged& e)
{
    return std::to_string(e.first) + "," + std::to_string(e.last);
}
std::string payload(const BankChanged& e)
{
    return std::to_string(e.first) + "," + std::to_string(e.last);
}
std::string payload(const PropertyChanged& e)
{
    return std::to_string(e.property) + "," + text(e.value);
}
std::string payload(const PropertiesChanged& e)
{
    // Gives the list size and the entry at index 2, which is the index that the "property" row
    // shows for kv::Artist.
    return std::to_string(e.properties->size()) + "," + e.properties->at(2).toStdString();
}
std::string payload(const SetBarSection& e)
{
    // The section is reached through a pointer and copied into text at once, so a Record stays
    // valid after the event has ended.
    return std::to_string(e.bar) + "," + e.section->letter + "," + e.section->text;
}
std::string payload(const UnsetBarSection& e)
{
    return std::to_string(e.bar);
}
std::string payload(const MasterBarAttribute& e)
{
    std::ostringstream s;
    s << e.bar << "," << std::hex << e.attribute;
    return s.str();
}
std::string payload(const MasterBarTimeSignature& e)
{
    return std::to_string(e.first) + "," + std::to_string(e.last);
}
std::string payload(const MasterBarKeySignature& e)
{
    return std::to_string(e.first) + "," + std::to_string(e.last);
}
std::string payload(const MasterBarTripletFeel& e)
{
    return std::to_string(e.first) + "," + std::to_string(e.last);
}
std::string payload(const MasterBarFreeTime& e)
{
    return std::to_string(e.bar);
}
std::string payload(const MasterBarDoubleBar& e)
{
    return std::to_string(e.bar);
}
std::string payload(const MasterBarRepeat& e)
{
    return std::to_string(e.bar);
}
std::string payload(const MasterBarDirection& e)
{
    // The number of bars comes first, then the bars themselves: "1,3" is one bar, number 3. A
    // count of zero gives just "0".
    std::string s = std::to_string(e.count);
    for (unsigned i = 0; i < e.count; ++i)
        s += "," + std::to_string(e.bars[i]);
    return s;
}
std::string payload(const CoreAttributeChanged& e)
{
    std::ostringstream s;
    // Identifies the beat by its index in the voice, since a pointer would differ from run to run
    // and could not be written in the table.
    s << e.beat->index() << "," << std::hex << e.attribute;
    return s.str();
}

// One received event in comparable form. The defaulted comparison covers both members, so equal
// vectors mean the same events in the same order with the same text.
struct Record
{
    int id;
    std::string payload;
    bool operator==(const Record&) const = default;
};

// GoogleTest uses this to print records when a comparison fails. It has to be in the namespace of
// Record to be found.
std::ostream& operator<<(std::ostream& os, const Record& r)
{
    return os << "{" << r.id << ", \"" << r.payload << "\"}";
}

// Connects to every event type and records id and payload; ScoreChanged is counted apart.
struct Recorder
{
    template <typename E>
    void onEvent(const E& e)
    {
        // Undoable setters also announce the change of the undo history, which is no model
        // change.
        if constexpr (std::is_same_v<E, CommandStackChanged>)
            return;
        // ScoreChanged is kept out of records so that table rows list just the specific events.
        // The test checks it separately for all rows.
        if constexpr (std::is_same_v<E, ScoreChanged>)
            ++scoreChanged;
        else
            records.push_back({E::Id, payload(e)});
        // A later event of another kind sets this back to false, so true at the end means that
        // ScoreChanged came last. CommandStackChanged has already returned above and does not
        // disturb it.
        lastWasScoreChanged = std::is_same_v<E, ScoreChanged>;
    }

    void connectAll(kv::Score& score)
    {
        // The tuple is created just to get at its types: each element is passed by value, and
        // decltype(e) names the event to connect. This needs event types that can be
        // default-constructed and copied.
        std::apply([&](auto... e) { (score.signalContainer().connect<decltype(e)>(this), ...); },
                   AllEvents{});
    }

    std::vector<Record> records;
    int scoreChanged = 0;
    bool lastWasScoreChanged = false;
};

// A table row: a change to make on a fresh fixture() and the records it must produce, without
// ScoreChanged.
struct Mutation
{
    const char* name;
    std::function<void(kv::Score&)> apply;
    std::vector<Record> expected;
};

// Four bars and two tracks, so a track added by a row gets index 2. The lead has two beats in each
// bar; the keys track is given no beats.
std::unique_ptr<kv::Score> fixture()
{
    return ScoreBuilder()
        .bars(4)
        .track("e-gtr6", "Lead")
        .fill(0, 3, "2@0:3 2")
        .track("piano", "Keys")
        .build();
}

kv::Beat* firstBeat(kv::Score& s)
{
    // Taken from bar 1 rather than bar 0, so that a bar number of 0 in an event cannot pass by
    // accident. Edits to this beat are expected as the range "1,1".
    return s.track(0)->bar(1)->voice(0)->beat(0);
}

} // namespace

TEST(CoreEvents, EachMutationAnnouncesItsEventAndPayload)
{
    using kv::attr::BarWidthRatio;
    using kv::attr::MasterBarWidthRatio;
    // Bar edits take a first bar and a count, but events carry first and last: insertBars(1, 3)
    // gives "1,3" as 1 + 3 - 1 = 3, and removeBars(0, 2) gives "0,1". Removing a single bar uses
    // RemoveBar (37) instead of RemoveBars (38). Edits inside a beat are announced from the inside
    // out: note (76), beat (75), then bar range (39).
    const std::vector<Mutation> table = {
        {"add track", [](kv::Score& s) { s.addTrack("e-bass4", "Bass"); }, {{5, "2"}}},
        {"remove track", [](kv::Score& s) { s.removeTrack(1); }, {{6, "1"}}},
        {"swap tracks", [](kv::Score& s) { s.swapTracks(0, 1); }, {{7, "0,1"}}},
        {"track name", [](kv::Score& s) { s.setTrackName(1, "Organ"); }, {{8, "1,Organ"}}},
        {"short name", [](kv::Score& s) { s.setTrackShortName(0, "Ld"); }, {{9, "0,Ld"}}},
        {"colour", [](kv::Score& s) { s.setTrackColor(0, 10, 20, 30); }, {{10, "0,10,20,30"}}},
        {"instrument",
         [](kv::Score& s) { s.setTrackInstrument(0, "e-gtr7"); },
         {{11, ""}, {12, ""}}},
        {"tuning",
         [](kv::Score& s) {
             // Setting the tuning alone gives just 12, while the instrument row above expects 11
             // followed by 12, because another instrument brings its own tuning.
             s.track(0)->setTuning(kv::GuitarTuning({38, 45, 50, 55, 59, 64}));
         },
         {{12, ""}}},
        {"transposition",
         [](kv::Score& s) {
             s.track(0)->setStandardNotationSounding({"8vb", 12});
         },
         {{13, ""}}},
        {"capo", [](kv::Score& s) { s.track(0)->setCapoFret(3); }, {{14, ""}}},
        {"partial capo", [](kv::Score& s) { s.track(0)->setPartialCapo(2, 0b111); }, {{15, ""}}},
        {"clef", [](kv::Score& s) { s.track(1)->bar(2)->setClef(kv::Bar::Bass); }, {{16, ""}}},
        {"solo", [](kv::Score& s) { s.setTrackPlaybackSolo(1); }, {{17, ""}}},
        {"let ring", [](kv::Score& s) { s.track(0)->setLetRingThroughout(true); }, {{18, ""}}},
        {"staff count", [](kv::Score& s) { s.track(1)->setStaffCount(2); }, {{22, ""}}},
        {"track layout",
         [](kv::Score& s) {
             // Setters that bypass the undo history must still end with ScoreChanged, as the
             // checks after the table require of each row.
             s.setTrackSystemsLayoutNotUndoable(s.track(0), {2, 2});
         },
         {{23, ""}}},
        {"lyrics", [](kv::Score& s) { firstBeat(s)->setLyrics(0, "la"); }, {{24, ""}}},
        {"notation", [](kv::Score& s) { s.setStdNotation(0, false); }, {{25, "0"}}},
        {"tablature", [](kv::Score& s) { s.setTablature(0, false); }, {{26, "0"}}},
        {"slash", [](kv::Score& s) { s.setSlash(1, true); }, {{27, "1"}}},
        {"create bar", [](kv::Score& s) { s.createBar(4); }, {{35, "4"}}},
        {"insert bars", [](kv::Score& s) { s.insertBars(1, 3); }, {{36, "1,3"}}},
        {"remove bar", [](kv::Score& s) { s.removeBars(2, 1); }, {{37, "2"}}},
        {"remove bars", [](kv::Score& s) { s.removeBars(0, 2); }, {{38, "0,1"}}},
        {"remove note",
         [](kv::Score& s) { firstBeat(s)->removeNote(0); },
         {{76, ""}, {75, ""}, {39, "1,1"}}},
        {"remove beat",
         [](kv::Score& s) { s.track(0)->bar(2)->voice(0)->removeBeat(1); },
         {{39, "2,2"}}},
        {"append beat",
         [](kv::Score& s) { s.track(1)->bar(3)->voice(2)->appendBeat(); },
         {{39, "3,3"}}},
        {"rhythm",
         [](kv::Score& s) { firstBeat(s)->setRhythm(kv::RhythmValue(kv::RhythmValue::Quarter)); },
         {{75, ""}, {39, "1,1"}}},
        {"note fret",
         [](kv::Score& s) { firstBeat(s)->note(0)->setStringAndFret(1, 5); },
         {{76, ""}, {75, ""}, {39, "1,1"}}},
        {"bar attribute",
         [](kv::Score& s) {
             // The last two numbers of the range are the first and last bar. Here both are 2, so a
             // single event for bar 2 is expected.
             s.setBarAttributeNotUndoable(BarWidthRatio, 0.5, kv::ScoreModelRange{0, 0, 2, 2});
         },
         {{41, "0,2,0,43010200"}}},
        {"variation", [](kv::Score& s) { firstBeat(s)->setVariation(1); }, {{45, "1,1"}}},
        {"bank", [](kv::Score& s) { firstBeat(s)->setBank("e-gtr6-default"); }, {{46, "1,1"}}},
        {"pickup", [](kv::Score& s) { firstBeat(s)->setPickupPosition(2); }, {{47, ""}}},
        {"property", [](kv::Score& s) { s.setProperty(kv::Artist, "Ana"); }, {{53, "2,Ana"}}},
        {"properties",
         [](kv::Score& s) {
             // Three strings are passed but the event must carry eleven entries, with "Who" still
             // third, at index 2.
             s.modelPrivate()->setProperties({"T", "S", "Who"});
         },
         {{54, "11,Who"}}},
        {"header", [](kv::Score& s) { s.setHeaderAndFooter(2, "%TITLE%"); }, {{55, ""}}},
        {"track bank", [](kv::Score& s) { s.track(0)->setBankId("x"); }, {{56, "0"}}},
        {"endings",
         [](kv::Score& s) { s.masterTrack()->masterBar(2)->setAlternateEndingMask(3); },
         {{57, ""}}},
        {"fermata",
         [](kv::Score& s) {
             // The event has no payload overload, so this row checks that the fermata is
             // announced, not where it was placed.
             s.masterTrack()->masterBar(1)->addFermata({1, 2});
         },
         {{58, ""}}},
        {"section",
         [](kv::Score& s) {
             // The expected text joins bar, letter and section text.
             s.masterTrack()->masterBar(3)->setSection({"C", "Chorus"});
         },
         {{59, "3,C,Chorus"}}},
        {"master attribute",
         [](kv::Score& s) {
             // Two values for bars 1 and 2. The change is announced bar by bar, hence two records
             // with the same attribute and not one range.
             s.setMasterBarAttributesNotUndoable(MasterBarWidthRatio, {0.1, 0.2},
                                                 kv::ScoreModelRange{0, 0, 1, 2});
         },
         {{61, "1,43000200"}, {61, "2,43000200"}}},
        {"time signature",
         [](kv::Score& s) { s.masterTrack()->setTimeSignature(1, 3, kv::TimeSignature(3, 4)); },
         {{62, "1,3"}}},
        {"key signature",
         [](kv::Score& s) { s.masterTrack()->masterBar(2)->setKeySignature(kv::KeySignature(3)); },
         {{63, "2,2"}}},
        {"triplet feel",
         [](kv::Score& s) { s.masterTrack()->setTripletFeel(0, 1, 1); },
         {{64, "0,1"}}},
        {"free time",
         [](kv::Score& s) { s.masterTrack()->masterBar(1)->setFreeTime(true); },
         {{65, "1"}}},
        {"double bar",
         [](kv::Score& s) { s.masterTrack()->masterBar(2)->setDoubleBar(true); },
         {{66, "2"}}},
        {"direction",
         [](kv::Score& s) {
             // The event carries a list of bars because a direction change can concern several. In
             // this fixture just bar 3 is affected.
             s.masterTrack()->masterBar(3)->setDirection(kv::Direction::Fine, true);
         },
         {{67, "1,3"}}},
        {"repeat",
         [](kv::Score& s) { s.masterTrack()->masterBar(3)->setRepeatEnd(true); },
         {{68, "3"}}},
        {"anacrusis", [](kv::Score& s) { s.masterTrack()->setAnacrusis(true); }, {{70, ""}}},
        {"chord", [](kv::Score& s) { firstBeat(s)->setChord("Am7"); }, {{71, ""}}},
        {"beat attribute",
         [](kv::Score& s) { firstBeat(s)->setAttribute(kv::attr::BeatBeaming, 2); },
         {{72, "0,43020002"}}},
        {"tempo", [](kv::Score& s) { s.masterTrack()->setTempo(140); }, {{69, ""}, {74, ""}}},
        {"track volume",
         [](kv::Score& s) { s.track(0)->automations().setAutomation(268, 1, 0.0, 0.5); },
         {{74, ""}}},
        {"effect chain",
         [](kv::Score& s) {
             // The chain is created inside the lambda because std::function needs a copyable
             // callable, which a lambda holding a unique_ptr is not.
             s.track(0)->insertEffectChain(-1, std::make_unique<kv::EffectChain>());
         },
         {{20, ""}}},
        {"diagram",
         [](kv::Score& s) { s.track(0)->setDiagram("E", kv::chord::Diagram(6)); },
         {{21, ""}}},
        {"mastering",
         [](kv::Score& s) { s.masterTrack()->mastering().setEffect(kv::Mastering::Reverb, {}); },
         {{77, ""}}},
        {"concert tone", [](kv::Score& s) { s.setConcertTone(true); }, {{3, ""}}},
        {"full layout",
         [](kv::Score& s) {
             // The layout of the full score has its own event, 4, apart from the 23 expected for a
             // single track's layout above.
             s.setFullScoreSystemsLayoutNotUndoable({3, 1});
         },
         {{4, ""}}},
    };
    for (const Mutation& m : table) {
        // Adds the row's name to failure messages, which would otherwise all point to the same
        // lines.
        SCOPED_TRACE(m.name);
        auto score = fixture();
        Recorder recorder;
        // Connected after the score is built, so the events of building it are not recorded.
        recorder.connectAll(*score);
        m.apply(*score);
        // Compares the full list, so an extra event fails the row just as a missing or reordered
        // one does.
        EXPECT_EQ(recorder.records, m.expected);
        // A model change ends with ScoreChanged.
        EXPECT_GE(recorder.scoreChanged, 1);
        EXPECT_TRUE(recorder.lastWasScoreChanged);
    }
}

TEST(CoreEvents, UnchangedValuesAndRefusalsAnnounceNothing)
{
    auto score = fixture();
    // Sets the name before the recorder is connected, so that the same name set again below is a
    // real case of no change.
    score->track(0)->setName("Lead2");
    Recorder recorder;
    recorder.connectAll(*score);
    score->setTrackName(0, "Lead2");
    score->track(0)->setCapoFret(99);
    score->masterTrack()->masterBar(0)->setAttribute(kv::attr::BeatGroupUnit, 0);
    score->masterTrack()->masterBar(0)->unsetSection();
    // Bars 3 to 7 are asked for but the last bar is 3. The request must be refused as a whole:
    // cutting it down to bar 3 would send an event.
    score->removeBars(3, 5);
    firstBeat(*score)->setDynamic(1);
    score->setTrackName(7, "Nobody");
    EXPECT_TRUE(recorder.records.empty());
    // Silence includes ScoreChanged: a call that changes nothing must not report a changed score.
    EXPECT_EQ(recorder.scoreChanged, 0);
}

TEST(CoreEvents, RemovalIsAnnouncedWhileTheObjectStillExists)
{
    auto score = fixture();
    // Looks at the score from inside the handlers, which shows what state it is in at the moment
    // of the announcement. Local classes cannot have member templates, so there is one plain
    // overload per event.
    struct Probe
    {
        kv::Score* score = nullptr;
        std::string seenName{};
        int seenBars = 0;
        void onEvent(const RemoveTrack& e) { seenName = score->track(e.track)->name(); }
        void onEvent(const RemoveBars& e)
        {
            // The count is read just if the last bar to be removed can still be found; -1 would
            // mean that it had already gone.
            seenBars = score->track(0)->bar(e.last) ? score->barCount() : -1;
        }
    } probe{score.get()};
    score->signalContainer().connect<RemoveTrack>(&probe);
    score->signalContainer().connect<RemoveBars>(&probe);
    score->removeTrack(1);
    score->removeBars(1, 3);
    EXPECT_EQ(probe.seenName, "Keys");
    // All four bars were still there during the event, although the call then removes bars 1 to 3.
    EXPECT_EQ(probe.seenBars, 4);

    // Beats and notes: the bar modification comes while they still exist.
    struct BeatProbe
    {
        kv::Score* score = nullptr;
        int beats = -1;
        int notes = -1;
        int changedAfter = 0;
        void onEvent(const ModifyBarRange& e)
        {
            // Reads the counts through the announced bar while the event is running. Bar 0 is the
            // one left after the removal above, so the edits below use it.
            const kv::Voice* v = score->track(0)->bar(e.first)->voice(0);
            beats = v->beatCount();
            notes = v->beat(0)->noteCount();
        }
        void onEvent(const ScoreChanged&) { ++changedAfter; }
    } beatProbe{score.get()};
    score->signalContainer().connect<ModifyBarRange>(&beatProbe);
    score->signalContainer().connect<ScoreChanged>(&beatProbe);
    score->track(0)->bar(0)->voice(0)->beat(0)->removeNote(0);
    // The note being removed was still counted during the event.
    EXPECT_EQ(beatProbe.notes, 1);
    score->track(0)->bar(0)->voice(0)->removeBeat(1);
    // During the event there were two beats, and after the call there is one, so the announcement
    // came before the removal.
    EXPECT_EQ(beatProbe.beats, 2);
    EXPECT_EQ(score->track(0)->bar(0)->voice(0)->beatCount(), 1);
    // Two edits, one ScoreChanged each.
    EXPECT_EQ(beatProbe.changedAfter, 2);
}

TEST(CoreEvents, BlockedNotificationsAndUnsubscribedEntries)
{
    auto score = fixture();
    Recorder recorder;
    // Just two types are connected here, not all of them, because the count of live entries below
    // depends on it.
    score->signalContainer().connect<AddBar>(&recorder);
    score->signalContainer().connect<ScoreChanged>(&recorder);
    score->setNotificationsBlocked(true);
    score->createBar(0);
    score->setNotificationsBlocked(false);
    EXPECT_TRUE(recorder.records.empty());
    // The same call as under the block. One record afterwards means that the blocked event was
    // dropped rather than queued.
    score->createBar(0);
    EXPECT_EQ(recorder.records, (std::vector<Record>{{35, "0"}}));
    // Only the connected types have a signal; the sender is the score.
    int live = 0;
    // entry() gives null for a type that nobody has connected to, so the loop counts the signals
    // that exist.
    for (std::size_t id = 0; id < std::size_t(kv::evt::EventCount); ++id)
        live += score->signalContainer().entry(id) != nullptr;
    EXPECT_EQ(live, 2);
    EXPECT_EQ(utils::AbstractSignal::currentSender, score.get());
    // Ends both connections while the recorder still exists; it is destroyed before the score.
    score->signalContainer().disconnect<AddBar>(&recorder);
    score->signalContainer().disconnect<ScoreChanged>(&recorder);
}
