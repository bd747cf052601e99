#pragma once

#include "events/rational.h"
#include "kv/bar.h"
#include "kv/keysignature.h"
#include "kv/timesignature.h"
#include "kv/track.h"
#include "scoreio/layoutbudget.h"

#include <QtGlobal>

#include <pugixml.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class Bar;
class Beat;
class Note;
class Score;
class Track;

// Builds a score from a parsed partwise MusicXML document. musicxmlreader.cpp holds the score,
// part and measure structure, musicxmlnotes.cpp the notes and their notations,
// musicxmldirections.cpp directions, barlines and harmonies.
class MusicXmlReader
{
public:
    static constexpr int MaxParts = 64;
    static constexpr int MaxMeasures = 20000;
    // Beats of one voice in one bar, far beyond any written bar; a bar that holds more sends
    // the rest to the staff's other voices, and what none can take is reported.
    static constexpr int MaxBeatsPerVoice = 1 << 18;
    // Beats a slur marks legato: a slur spans a phrase, not a movement.
    static constexpr int MaxSlurBeats = 512;
    // Quarter notes; a longer bar or note is cut to this length.
    static constexpr int MaxBarLength = 1024;
    // Bars of all tracks and staves together (parts x measures x staves).
    static constexpr qint64 MaxStaffBars = 250000;

    MusicXmlReader(const pugi::xml_node& root, Score& score);
    // Throws CoreException when the document holds no usable part. Notes the model cannot hold
    // are counted and reported as one line of the score's load warnings.
    void read();

private:
    struct PartInfo
    {
        std::string id;
        std::string name;
        std::string shortName;
        std::string instrumentName;
        // The standard sound the file names for the part ("voice.bass", "pluck.guitar"...).
        std::string instrumentSound;
        bool nameHidden = false; // the part's name is not printed
        // Part groups open where the part is listed, each by its start's place in the list.
        std::vector<int> groups;
        // The innermost open group drawn with a brace (its start's place, 0 for none) and
        // that group's name.
        int braceGroup = 0;
        std::string braceName;
        int midiProgram = -1;
        // score-instrument id to General-MIDI percussion key.
        std::map<std::string, int> unpitchedKeys;
    };

    // What a part is played on, found before its notes are read.
    struct PartKind
    {
        bool drums = false;
        bool stringed = false;
        int tabStaff = 0;     // 1-based staff that holds the tablature, 0 = none
        bool tabClef = false; // a staff is written with the TAB clef
        int staves = 1;
        std::vector<int> tuning; // lowest string first
        int capo = 0;
        bool transposed = false; // written in another key than it sounds
        bool sung = false;       // a note carries lyrics
        bool beams = false;      // the part writes its beams
        // A part whose notation staff and tablature staff write different notes is read twice,
        // once for each side, into a track of its own; a part read once keeps both.
        enum Side
        {
            BothSides,
            NotationSide,
            TablatureSide
        };
        Side side = BothSides;
        // The highest string number of notes written with a string and a fret, 0 for none.
        int frettedStrings = 0;
        int tabLines = 0; // the first staff-lines the part writes, 0 for none
        // The track shows the part as tablature alone: the file's strings and frets make its
        // notes, not the written pitches.
        bool tablatureOnly = false;
    };

    // A mark that lasts over beats: palm mute, let ring, a hairpin.
    enum SpanKind
    {
        PalmMuteSpan,
        LetRingSpan,
        WedgeSpan,
        SpanKinds
    };
    struct Span
    {
        bool open = false;
        utils::rational start; // in the current bar
        int value = 0;         // hairpin kind
        int placement = 0;     // the side the file writes it on (Note::MarkPlacement)
    };
    struct Interval
    {
        int kind = 0;
        int value = 0;
        utils::rational from;
        utils::rational to;
        bool toEnd = false;
        int staff = -1; // the model staff it belongs to, -1 for every staff of the part
        int placement = 0;
    };
    // Spans are kept apart for the staff they are written for: slot 0 holds those written for
    // the whole part (no staff given), slot 1 + s those of model staff s.
    static constexpr int SpanSlots = Track::MaxStaves + 1;

    // Which model voice of a staff each voice name of the file writes to.
    struct StaffVoices
    {
        std::map<std::string, int> preferred; // the slot a name had last, over the whole part
        std::map<std::string, int> inBar;     // the slots taken in the current bar
        // Where the file's time of each slot's last beat ended; the model's end differs by the
        // rounding of tuplet durations to divisions.
        utils::rational fileEnd[4];
    };

    // Per-part state while its measures are read.
    struct PartState
    {
        Track* track = nullptr;
        PartKind kind;
        // The track's staves the part writes: from firstStaff on, ownStaves of them.
        int firstStaff = 0;
        int ownStaves = 1;
        int divisions = 1;
        int transpose = 0;
        StaffVoices voices[Track::MaxStaves];
        // The beats of the chord being read, per model staff, and whether a rest began it.
        Beat* chordBeats[Track::MaxStaves] = {};
        bool chordRest[Track::MaxStaves] = {};
        Span spans[SpanKinds][SpanSlots];
        std::vector<Interval> intervals; // of the current bar
        int lyricNumbers = 0;
        std::map<std::string, int> lyricLines;
        unsigned endingMask = 0;
        // Staff to the bars where its clef changes and the clef from there on.
        std::map<int, int> clefChanges[Track::MaxStaves];
        // Clefs that change inside a bar, by staff and bar.
        std::map<int, std::vector<Bar::ClefChange>> midBarClefs[Track::MaxStaves];
        // The same for the staff's line count and the key it writes.
        std::map<int, int> lineChanges[Track::MaxStaves];
        std::map<int, KeySignature> keyChanges[Track::MaxStaves];
        // The bars where the file hides or shows again the staff (staff-details print-object).
        std::map<int, bool> hiddenChanges[Track::MaxStaves];
        bool notesInBar = false; // a note was read in the current measure
        // Slurs open by number: the beat each starts on and the side the file puts it on
        // (Beat::SlurPlacement).
        struct OpenSlur
        {
            Beat* start = nullptr;
            int placement = 0;
        };
        std::map<std::string, OpenSlur> slurs;
        // Slur stops of the measure read before their start, which a later voice of the measure
        // may write (after a backup): the stop's beat and side, by number.
        std::map<std::string, OpenSlur> earlySlurStops;
        // Ottava of each staff from an octave shift (Beat::ottavia values).
        int ottava[Track::MaxStaves] = {};
        // Beats placed under each staff's octave line since it started.
        int ottavaBeats[Track::MaxStaves] = {};
        // An octave line's stop written before the line's last note: the line ends after the
        // beats that start in that bar at the stop's place.
        struct OttavaStop
        {
            bool pending = false;
            int bar = 0;
            utils::rational at;
        };
        OttavaStop ottavaStop[Track::MaxStaves];
        // Staves in slash notation (measure-style) until it stops.
        bool slashStyle[Track::MaxStaves] = {};
        // The length of one slash where the slashes have no stems (use-stems "no"), else 0.
        utils::rational stemlessSlash[Track::MaxStaves];
    };

    // Beat-level marks collected from directions and applied once the measure's beats exist.
    struct PendingMark
    {
        utils::rational offset;
        int staff = 0;
        int dynamic = 0;
        int dynamicMark = 0;      // how an accented dynamic is written ("sfz", "fp" ...)
        int dynamicPlacement = 0; // the side the file writes the dynamic on
        std::string dynamicText;  // an <other-dynamics> text, written as it stands
        std::string text;
        int textPlacement = 0; // the side the file writes the words on
        std::string chord;
        bool palmMute = false;
        bool letRing = false;
    };

    // musicxmlreader.cpp
    // Where the measures of the first part fall: a measure that only completes the bar before
    // it (an implicit measure after a short one that together fill the metre, with no repeat
    // or ending between them) continues that bar from where it stopped; any other measure
    // starts a bar.
    void placeMeasures(const pugi::xml_node& part);
    // The bar of a measure (measures past those placed each start a bar), whether it continues
    // the bar of the measure before, and where in the bar it starts.
    int barOfMeasure(int measure) const;
    bool continuesBar(int measure) const;
    utils::rational measureStart(int measure) const;
    // A first measure shorter than its metre is a pick-up bar when the file says so.
    void readPickUp(const pugi::xml_node& part);
    // Numbers the bars as the file counts the first part's measures (after readPickUp).
    void readBarNumbers(const pugi::xml_node& part);
    void readHeader();
    void readCredits();
    std::vector<PartInfo> readPartList() const;
    PartKind scanPart(const pugi::xml_node& part) const;
    // Whether the part list gives the part a drum kit: percussion keys or the percussion
    // channel.
    bool playsKit(const pugi::xml_node& part) const;
    // The measures of the longest part; throws when a part has none or too many.
    static int measureCount(const std::vector<pugi::xml_node>& parts);
    static int staffCount(const PartKind& kind);
    void readMasterBars(const std::vector<pugi::xml_node>& parts, int count);
    // The part's keys per bar, chromatic semitones below the written ones, as master keys.
    void readMasterKeys(const pugi::xml_node& part, int count, int chromatic);
    // Semitones of the part's first transposition (sounding above written), 0 without one.
    static int firstTranspose(const pugi::xml_node& part);
    // The metre of a <time> element; nothing when the model cannot hold it.
    static std::optional<TimeSignature> readTime(const pugi::xml_node& time);
    Track* createTrack(const PartInfo& info, const PartKind& kind);
    // For each part, the part it is folded into: a notation part followed, in one part group,
    // by a tablature part of the same notes becomes that part's track. -1 for the others.
    static std::vector<int> foldedParts(const std::vector<pugi::xml_node>& parts,
                                        const std::vector<PartKind>& kinds,
                                        const std::vector<PartInfo>& infos);
    // A sounding note (or a rest) of the file: its measure, where it starts and ends there, how
    // long it lasts.
    struct WrittenNote
    {
        int measure = 0;
        utils::rational start;
        utils::rational length;
        int pitch = 0; // 0 for a rest
        utils::rational end;
        bool operator<(const WrittenNote& other) const;
    };
    enum WrittenKind
    {
        WrittenNotes,
        WrittenRests
    };
    // The notes (or the rests) of a part in time order, chords included, grace and cue notes
    // left out: those of file staff `staff` alone when it is positive, of every staff but -staff
    // when it is negative, of every staff when it is 0.
    static std::vector<WrittenNote> writtenNotes(const pugi::xml_node& part, int staff,
                                                 WrittenKind kind = WrittenNotes);
    // Whether two lists of notes are the same notes (pitch and rhythm), the second possibly
    // written a whole number of octaves away from the first throughout.
    static bool sameNotes(const std::vector<WrittenNote>& a, const std::vector<WrittenNote>& b);
    // Whether one of the rests lasts into the time of one of the notes (both in time order).
    static bool restsMeetNotes(const std::vector<WrittenNote>& rests,
                               const std::vector<WrittenNote>& notes);
    // Whether a part of a notation staff and a tablature staff writes on its notation staff
    // other notes than its tablature's, or rests where the tablature has notes: it is then read
    // as two tracks.
    static bool tablatureDiffers(const pugi::xml_node& part, const PartKind& kind);
    // For each part, the part before it whose track it joins as a second staff: two parts of
    // one staff each that alone make a brace group (a piano written as two parts), neither
    // drums nor strings, written in the same transposition. -1 for the others.
    static std::vector<int> bracedParts(const std::vector<pugi::xml_node>& parts,
                                        const std::vector<PartKind>& kinds,
                                        const std::vector<PartInfo>& infos);
    // into: the track the part joins as its staff after the last one, null for a track of
    // its own. Returns the track the part was read into.
    Track* readPart(const pugi::xml_node& part, const PartInfo& info, const PartKind& kind,
                    Track* into = nullptr);
    // position: where in the bar the attributes stand (a clef there changes inside the bar).
    void readAttributes(const pugi::xml_node& attributes, PartState& state, int bar,
                        const utils::rational& position);
    utils::rational toOffset(long long divisions, const PartState& state) const;
    // position + delta, kept on the current divisions when the exact sum would need a
    // denominator beyond any real file (divisions that change back and forth).
    utils::rational advance(const utils::rational& position, const utils::rational& delta,
                            const PartState& state) const;
    int modelStaff(int xmlStaff, const PartState& state) const;
    // Whether the notes and staff attributes of a file staff are read into the part's track.
    static bool readsStaff(int xmlStaff, const PartKind& kind);
    // Puts the marks on the beats of a bar; leaves in marks those written after its last beat,
    // for the start of the next bar.
    void applyMarks(PartState& state, int bar, std::vector<PendingMark>& marks);
    void applySpans(PartState& state, int bar);
    // Carries clefs, line counts and written keys from each change to the next.
    void fillClefs(PartState& state);

    // musicxmlnotes.cpp
    // length: the time the file gives the note (its duration, or its written value without one).
    void readNote(const pugi::xml_node& note, PartState& state, int bar,
                  const utils::rational& position, const utils::rational& length);
    utils::rational noteLength(const pugi::xml_node& note, const PartState& state, int bar) const;
    // The model voice of a file voice in the current bar, -1 when the staff has none free.
    int voiceSlot(PartState& state, int staff, const std::string& name) const;
    static void readBeaming(const pugi::xml_node& note, Beat& beat);
    Beat* placeBeat(PartState& state, Bar* modelBar, int voice, const utils::rational& position,
                    const utils::rational& length, const pugi::xml_node& note, bool grace);
    Beat* placeInVoice(PartState& state, Bar* modelBar, int voice, const utils::rational& position,
                       const utils::rational& length, const pugi::xml_node& note, bool grace);
    Note* addNote(const pugi::xml_node& note, PartState& state, Beat* beat);
    // A note on a string and fret its chord has taken, on a beat of its own at the chord's time
    // in another voice of the staff; null when no voice is free there.
    Note* besideChord(const pugi::xml_node& note, PartState& state, const Beat& chord, int string,
                      int fret);
    void readNotations(const pugi::xml_node& note, PartState& state, Beat* beat, Note* modelNote);
    // Legato on every beat of the start beat's voice from it up to the stop beat, and the slur
    // itself: in the voice, or into another voice of the staff.
    void applySlur(Beat* start, Beat* stop, int placement) const;
    // The side a <slur> element asks for (Beat::SlurPlacement).
    static int slurPlacement(const pugi::xml_node& slur);
    // Whether beat a sounds before beat b in the score.
    bool startsBefore(const Beat* a, const Beat* b) const;
    void readSlurs(const pugi::xml_node& note, PartState& state, Beat* beat) const;
    void readLyrics(const pugi::xml_node& note, PartState& state, Beat* beat);
    void readStemlessSlashes(const pugi::xml_node& note, PartState& state, Bar* modelBar, int staff,
                             const utils::rational& position, const utils::rational& length);

    // musicxmldirections.cpp
    void readDirection(const pugi::xml_node& direction, PartState& state, int bar,
                       const utils::rational& position, std::vector<PendingMark>& marks);
    // withTempo false when a metronome mark of the same direction gave the tempo with its unit.
    void readSound(const pugi::xml_node& sound, int bar, const utils::rational& position,
                   bool withTempo = true);
    void readBarline(const pugi::xml_node& barline, PartState& state, int bar);
    void readHarmony(const pugi::xml_node& harmony, PartState& state, int bar,
                     const utils::rational& position, std::vector<PendingMark>& marks);
    void setTempo(int bar, const utils::rational& position, double bpm, int unit, bool printed);
    void openSpan(PartState& state, int kind, int slot, const utils::rational& at, int value,
                  int placement = 0);
    // Closes the span of the slot; a stop for one staff closes a span of the whole part, and a
    // stop for the whole part every span of the kind, when the slot itself has none open.
    void closeSpan(PartState& state, int kind, int slot, const utils::rational& at);
    void closeOneSpan(PartState& state, int kind, int slot, const utils::rational& at);

    // Notes of the file that the model could not take, by cause, and the notes whose string
    // and fret were left out.
    struct Losses
    {
        long long notes = 0; // every note read, kept or not
        long long noVoice = 0;
        long long repeatedPitch = 0;
        long long noString = 0;
        long long noPitch = 0;
        long long contradictedFrets = 0;
        // Tablature alone: notes that sound their string and fret, not their written pitch, and
        // string and fret pairs the instrument does not have.
        long long repitched = 0;
        long long invalidFrets = 0;
        // Notes altered by microtones, which no sign of the music font stands for.
        long long unsignedAlters = 0;
    };
    // The warning line for the losses, empty when every note was kept whole.
    static std::string lossWarning(const Losses& losses);

    struct MeasurePlace
    {
        int bar = 0;
        utils::rational start;
    };
    std::vector<MeasurePlace> m_places;

    pugi::xml_node m_root;
    Score& m_score;
    Losses m_losses;
    LayoutBudget m_budget{"The MusicXML file"};
    int m_sectionCount = 0;
    // The file's writer puts an octave line's stop before the line's last note.
    bool m_ottavaStopsBeforeLastNote = false;
    std::map<std::string, int> m_unpitchedKeys; // of the part being read
};

} // namespace kv
