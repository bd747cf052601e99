/*
 * Defines the payloads a score hands to its listeners: small aggregates whose static Id picks the
 * signal container entry and whose fields say which track, bar, view, beat or note is concerned. A
 * mutation fills one in and passes it to Score::notify(), which emits it unless notifications are
 * blocked; Score::notifyChange() sends ScoreChanged right after it. The Ids run from 0 without
 * gaps and EventCount sizes the container to match, so they must change together. Index fields
 * generally start at -1, so one left unfilled matches no real track or bar.
 */
#pragma once

#include "kv/barsection.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <string>

namespace kv {

// The payloads hold only pointers to these two, so declarations are enough here; a handler that
// reads through the pointers must include the full types itself.
class Beat;
class Note;

namespace evt {

// The score events. Each structure's Id is its entry in the score's signal container; every
// event is emitted synchronously on the GUI thread by the mutation it describes, with the score
// as sender. Pointers in a payload are valid only while the handler runs.
struct ScoreLoaded
{
    // Loading runs with notifications blocked, so no AddTrack or AddBar reaches a listener on the
    // way. A handler must therefore rebuild whatever it keeps from the score's present state.
    static constexpr int Id = 0;
};
struct ScoreCleared
{
    static constexpr int Id = 1;
};
struct PageSetupChanged
{
    static constexpr int Id = 2;
};
struct ConcertToneChanged
{
    static constexpr int Id = 3;
};
struct FullScoreSystemsLayoutChanged
{
    static constexpr int Id = 4;
};
struct AddTrack
{
    static constexpr int Id = 5;
    int track = -1;
};
// Emitted before the track is removed; the track is still reachable at this index.
struct RemoveTrack
{
    static constexpr int Id = 6;
    // While handlers run, higher tracks still have their old indices. Removing track 1 of three
    // leaves the last one at index 2 until the removal is done, and at 1 afterwards.
    int track = -1;
};
// Both indices stay in use and only their tracks trade places, so a listener that stores data by
// track index has to exchange the two entries.
struct SwapTrack
{
    static constexpr int Id = 7;
    int first = -1;
    int second = -1;
};
struct TrackNameChanged
{
    static constexpr int Id = 8;
    int track = -1;
    // A handler that defers its work must copy the string, not the pointer.
    const std::string* name = nullptr;
};
struct TrackShortNameChanged
{
    static constexpr int Id = 9;
    int track = -1;
    const std::string* shortName = nullptr;
};
struct TrackColorChanged
{
    static constexpr int Id = 10;
    int track = -1;
    // Three bytes: red, green, blue.
    const std::uint8_t* rgb = nullptr;
};
struct TrackInstrumentChanged
{
    static constexpr int Id = 11;
    int track = -1;
};
struct GuitarTuningChanged
{
    static constexpr int Id = 12;
    int track = -1;
};
struct TrackTranspositionChanged
{
    static constexpr int Id = 13;
    int track = -1;
};
struct CapoChanged
{
    static constexpr int Id = 14;
    int track = -1;
};
struct PartialCapoChanged
{
    static constexpr int Id = 15;
    int track = -1;
};
struct TrackClefChanged
{
    static constexpr int Id = 16;
    int track = -1;
    int first = -1;
    int last = -1;
};
struct TrackPlayback
{
    static constexpr int Id = 17;
    int track = -1;
    int state = 0;
};
struct LetRingThroughoutChanged
{
    static constexpr int Id = 18;
    int track = -1;
};
struct TrackChannelStripChanged
{
    static constexpr int Id = 19;
    int track = -1;
};
struct TrackEffectChainChanged
{
    static constexpr int Id = 20;
    int track = -1;
};
struct TrackDiagramsChanged
{
    static constexpr int Id = 21;
    int track = -1;
};
struct TrackStaffCountChanged
{
    static constexpr int Id = 22;
    int track = -1;
};
struct TrackSystemsLayoutChanged
{
    static constexpr int Id = 23;
    int track = -1;
};
struct LyricsChanged
{
    static constexpr int Id = 24;
    int track = -1;
};
struct StdNotationStateChanged
{
    static constexpr int Id = 25;
    int track = -1;
};
struct TablatureStateChanged
{
    static constexpr int Id = 26;
    int track = -1;
};
struct SlashStateChanged
{
    static constexpr int Id = 27;
    int track = -1;
};
struct ScoreViewAdded
{
    static constexpr int Id = 28;
    int view = -1;
};
struct ScoreViewRemoved
{
    static constexpr int Id = 29;
    int view = -1;
};
struct ScoreViewSwapped
{
    static constexpr int Id = 30;
    int first = -1;
    int second = -1;
};
struct ScoreViewCleared
{
    static constexpr int Id = 31;
};
struct ScoreViewActivated
{
    static constexpr int Id = 32;
    int view = -1;
};
struct ScoreViewMultiRest
{
    static constexpr int Id = 33;
    int view = -1;
};
struct ScoreViewRenamed
{
    static constexpr int Id = 34;
    int view = -1;
};
struct AddBar
{
    static constexpr int Id = 35;
    int bar = -1;
};
struct AddBars
{
    static constexpr int Id = 36;
    int first = -1;
    int last = -1;
};
// Emitted before the bar is removed.
struct RemoveBar
{
    static constexpr int Id = 37;
    int bar = -1;
};
// Emitted before the bars are removed.
struct RemoveBars
{
    static constexpr int Id = 38;
    int first = -1;
    int last = -1;
};
// Content of bars of one track changed (beats, notes, bar properties).
struct ModifyBarRange
{
    static constexpr int Id = 39;
    int first = -1;
    int last = -1;
    // No staff is given, so a handler has to treat every staff of this track as possibly changed.
    int track = -1;
};
// Has no track index, so a listener that follows a single track through ModifyBarRange must handle
// this event as well.
struct ModifyBarRangeAllTracks
{
    static constexpr int Id = 40;
    int first = -1;
    int last = -1;
};
struct BarAttribute
{
    static constexpr int Id = 41;
    int track = -1;
    int bar = -1;
    int staff = -1;
    std::uint32_t attribute = 0;
};
struct BarClefChanged
{
    static constexpr int Id = 42;
    int track = -1;
    int bar = -1;
    int staff = -1;
};
struct BarOttaviaChanged
{
    static constexpr int Id = 43;
    int track = -1;
    int bar = -1;
    int staff = -1;
};
struct BarSimileChanged
{
    static constexpr int Id = 44;
    int track = -1;
    int bar = -1;
    int staff = -1;
};
struct VariationChanged
{
    static constexpr int Id = 45;
    int track = -1;
    int first = -1;
    int last = -1;
};
struct BankChanged
{
    static constexpr int Id = 46;
    int track = -1;
    // Unsigned, unlike the other ranges: the default 0 cannot be told from a real index 0, and
    // comparing it with an int of -1 turns that -1 into the largest unsigned value.
    unsigned first = 0;
    unsigned last = 0;
};
struct PickupChanged
{
    static constexpr int Id = 47;
    int track = -1;
    int first = -1;
    int last = -1;
};
struct RestoreCursorPosition
{
    static constexpr int Id = 48;
};
// Flags: 0x1 repaint track rows, 0x2 and 0x8 move the playing position to the cursor.
struct ScoreCursorMoved
{
    static constexpr int Id = 49;
    // Tested bit by bit. A user move carries ScoreCursor::FollowFlags, 0x2 | 0x8 = 0xA, while a
    // program move such as setBarIndex() carries none of these bits, so it does not make a playing
    // conductor seek.
    std::uint8_t flags = 0;
};
struct NoteSelected
{
    static constexpr int Id = 50;
    // Null by default, and ScoreCursor::selectNote() accepts null to clear the selection, so test
    // the pointer before reading through it.
    Note* note = nullptr;
};
struct RequestDisplayUpdate
{
    static constexpr int Id = 51;
};
struct RequestDisplayFullUpdate
{
    static constexpr int Id = 52;
};
struct PropertyChanged
{
    static constexpr int Id = 53;
    int property = -1;
    const std::string* value = nullptr;
};
// The eleven property texts in property order.
struct PropertiesChanged
{
    static constexpr int Id = 54;
    const QList<QString>* properties = nullptr;
};
struct HeaderAndFooterChanged
{
    static constexpr int Id = 55;
    int kind = -1;
};
struct TrackBankChanged
{
    static constexpr int Id = 56;
    int track = -1;
};
struct MasterBarAlternateEndings
{
    static constexpr int Id = 57;
    int bar = -1;
};
struct MasterBarFermata
{
    static constexpr int Id = 58;
    int bar = -1;
};
struct SetBarSection
{
    static constexpr int Id = 59;
    int bar = -1;
    const BarSection* section = nullptr;
};
struct UnsetBarSection
{
    static constexpr int Id = 60;
    int bar = -1;
};
// A master bar is shared by the whole score, so this names only the bar, where BarAttribute also
// needs a track and a staff.
struct MasterBarAttribute
{
    static constexpr int Id = 61;
    int bar = -1;
    std::uint32_t attribute = 0;
};
struct MasterBarTimeSignature
{
    static constexpr int Id = 62;
    int first = -1;
    int last = -1;
};
struct MasterBarKeySignature
{
    static constexpr int Id = 63;
    int first = -1;
    int last = -1;
};
struct MasterBarTripletFeel
{
    static constexpr int Id = 64;
    int first = -1;
    int last = -1;
};
struct MasterBarFreeTime
{
    static constexpr int Id = 65;
    int bar = -1;
};
struct MasterBarDoubleBar
{
    static constexpr int Id = 66;
    int bar = -1;
};
// The bars whose directions changed.
struct MasterBarDirection
{
    static constexpr int Id = 67;
    // Length of the array at bars. A list is used because the bars need not be adjacent: bars 2
    // and 9 give a count of 2, where a first and last pair would also cover 3 to 8. The default of
    // 0 goes with the null pointer, so a loop over count never reads it.
    unsigned count = 0;
    const int* bars = nullptr;
};
struct MasterBarRepeat
{
    static constexpr int Id = 68;
    int bar = -1;
};
struct GlobalTempoChanged
{
    static constexpr int Id = 69;
};
struct AnacrusisChanged
{
    static constexpr int Id = 70;
};
struct ChordsChanged
{
    static constexpr int Id = 71;
    int track = -1;
};
struct CoreAttributeChanged
{
    static constexpr int Id = 72;
    Beat* beat = nullptr;
    std::uint32_t attribute = 0;
};
// Something in the score changed; follows every other model change.
struct ScoreChanged
{
    static constexpr int Id = 73;
};
struct AutomationChanged
{
    static constexpr int Id = 74;
    // Here -1 is a real value, so a handler must check for it before passing the index to
    // Score::track().
    int track = -1; // -1 for the master track
    int type = 0;
};
struct BeatChanged
{
    static constexpr int Id = 75;
    Beat* beat = nullptr;
};
struct NoteChanged
{
    static constexpr int Id = 76;
    Note* note = nullptr;
};
struct MasteringChanged
{
    static constexpr int Id = 77;
};
struct ScoreOptionsChanged
{
    static constexpr int Id = 78;
};
struct CommandStackChanged
{
    static constexpr int Id = 79;
};
struct RequestPlayBeat
{
    static constexpr int Id = 80;
};

// Number of entries of a score's signal container.
inline constexpr int EventCount = 81;

} // namespace evt
} // namespace kv
