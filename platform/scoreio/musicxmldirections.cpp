/*
 * Reads the direction, harmony, sound and barline elements of a MusicXML measure and places what
 * they say on the score. What belongs to the master bar (sections, jumps, repeats, endings, tempo)
 * is set as soon as it is read. What needs a beat is queued as a PendingMark, and what lasts over
 * time is kept as a span in PartState. applyMarks and applySpans later put the queued marks and
 * intervals on beats, so the bar's beats must exist by then. Unfinished work crosses the barline:
 * an open span restarts at 0 in the next bar, and a mark past the last beat is handed back at
 * offset 0.
 */
#include "scoreio/musicxmlreader.h"

#include "kv/attributeids.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/chorddiagram.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "scoreio/musicxmlutil.h"

#include <algorithm>
#include <optional>

namespace kv {

using namespace musicxml;

namespace {

// Navigation mark written as words ("D.S. al Coda", "Fine" ...), or Count for other words.
Direction directionOfWords(const std::string& words)
{
    // Case, dots and spaces are dropped, so "D.S. al Coda" becomes "dsalcoda" and one table entry
    // covers the usual spellings. The whole string has to match: "Fine." is a mark, "Fine last
    // time" stays plain text.
    std::string w;
    for (char c : lowerCase(words)) {
        if (c != '.' && c != ' ')
            w += c;
    }
    struct Entry
    {
        const char* text;
        Direction d;
    };
    static const Entry entries[] = {
        {"dcalfine", Direction::DaCapoAlFine},
        {"dacapoalfine", Direction::DaCapoAlFine},
        {"dcalcoda", Direction::DaCapoAlCoda},
        {"dacapoalcoda", Direction::DaCapoAlCoda},
        {"dc", Direction::DaCapo},
        {"dacapo", Direction::DaCapo},
        {"dsalfine", Direction::DaSegnoAlFine},
        {"dalsegnoalfine", Direction::DaSegnoAlFine},
        {"dsalcoda", Direction::DaSegnoAlCoda},
        {"dalsegnoalcoda", Direction::DaSegnoAlCoda},
        {"ds", Direction::DaSegno},
        {"dalsegno", Direction::DaSegno},
        {"fine", Direction::Fine},
        {"tocoda", Direction::DaCoda},
    };
    for (const Entry& e : entries) {
        if (w == e.text)
            return e.d;
    }
    return Direction::Count;
}

// Matches the whole text with only the case ignored. Unlike in directionOfWords, dots and spaces
// count here, so the caller trims the text first.
bool isPalmMute(const std::string& words)
{
    const std::string w = lowerCase(words);
    return w == "p.m." || w == "pm" || w == "p.m" || w == "palm mute" || w == "palm muting";
}

bool isLetRing(const std::string& words)
{
    const std::string w = lowerCase(words);
    return w == "let ring" || w == "let ring..." || w == "l.r.";
}

// The text attribute wins as soon as it is present, even when empty, because it states how the
// chord is printed. Without it the kind's name is looked up; a missing or unlisted kind gives no
// suffix, which leaves the bare root.
std::string kindSuffix(const pugi::xml_node& kind)
{
    if (kind.attribute("text"))
        return kind.attribute("text").value();
    const std::string k = trimmed(kind.child_value());
    struct Entry
    {
        const char* kind;
        const char* suffix;
    };
    static const Entry entries[] = {
        {"major", ""},
        {"minor", "m"},
        {"augmented", "aug"},
        {"diminished", "dim"},
        {"dominant", "7"},
        {"major-seventh", "maj7"},
        {"minor-seventh", "m7"},
        {"diminished-seventh", "dim7"},
        {"augmented-seventh", "aug7"},
        {"half-diminished", "m7b5"},
        {"major-minor", "m(maj7)"},
        {"major-sixth", "6"},
        {"minor-sixth", "m6"},
        {"dominant-ninth", "9"},
        {"major-ninth", "maj9"},
        {"minor-ninth", "m9"},
        {"dominant-11th", "11"},
        {"major-11th", "maj11"},
        {"minor-11th", "m11"},
        {"dominant-13th", "13"},
        {"major-13th", "maj13"},
        {"minor-13th", "m13"},
        {"suspended-second", "sus2"},
        {"suspended-fourth", "sus4"},
        {"power", "5"},
    };
    for (const Entry& e : entries) {
        if (k == e.kind)
            return e.suffix;
    }
    return {};
}

// The added, altered and left-out degrees of a chord: "(#5 add#9)", "(no3)".
std::string degreesSuffix(const pugi::xml_node& harmony)
{
    // A degree 5 altered by 1 gives "#5", an added 9 with alter 1 gives "add#9", and together they
    // become "(#5 add#9)". With no usable degree the result is empty, without parentheses.
    std::string degrees;
    for (pugi::xml_node degree : harmony.children("degree")) {
        const int value = childInt(degree, "degree-value", 0, 0, 99);
        if (value <= 0)
            continue;
        const int alter = childInt(degree, "degree-alter", 0, -2, 2);
        const std::string type = childText(degree, "degree-type");
        // One sign per semitone: 2 gives "##", -2 gives "bb". An alter of 0 takes the second
        // branch and yields an empty string.
        std::string accidental = alter > 0 ? std::string(std::size_t(alter), '#')
                                           : std::string(std::size_t(-alter), 'b');
        std::string text;
        if (type == "add")
            text = "add" + accidental + std::to_string(value);
        else if (type == "subtract")
            text = "no" + std::to_string(value);
        else
            text = accidental + std::to_string(value);
        degrees += (degrees.empty() ? "" : " ") + text;
    }
    return degrees.empty() ? degrees : "(" + degrees + ")";
}

// An alter of exactly 0.5 or -0.5 adds no sign. An empty step without alter gives an empty name,
// which readHarmony takes to mean that there is no root.
std::string noteName(const std::string& step, double alter)
{
    std::string name = step;
    if (alter > 0.5)
        name += "#";
    else if (alter < -0.5)
        name += "b";
    return name;
}

// The earliest beat with notes at or after an offset of a bar, in any voice; null when none.
Beat* firstNoteFrom(Bar& bar, const utils::rational& offset)
{
    Beat* found = nullptr;
    for (int v = 0; v < Bar::VoiceCount; ++v) {
        Voice* voice = bar.voice(v);
        for (int i = 0; i < voice->beatCount(); ++i) {
            Beat* beat = voice->beat(i);
            if (beat->isRest() || beat->isGraced() || beat->soundingOffset() < offset)
                continue;
            // The strict comparison leaves a tie with the lower-numbered voice.
            if (!found || beat->soundingOffset() < found->soundingOffset())
                found = beat;
            // Beats of a voice are in time order, so the first match is that voice's earliest and
            // the rest need no look.
            break;
        }
    }
    return found;
}

// A rest without the attribute reads as 0 and so counts as drawn.
bool isHiddenRest(const Beat& beat)
{
    return beat.isRest() && beat.attribute(attr::BeatHidden, utils::Variant(0)).getInt() == 1;
}

// Where a mark written at an offset of a bar is drawn: there when a drawn beat starts there, else
// at the start of the beat it falls in the first half of (a mark moved by an offset into a long
// note stands at that note, the nearest place it can be drawn), else at the offset itself.
utils::rational markOffsetOnBeats(const Bar& bar, const utils::rational& offset)
{
    std::optional<utils::rational> within;
    for (int v = 0; v < Bar::VoiceCount; ++v) {
        const Voice* voice = bar.voice(v);
        for (int i = 0; i < voice->beatCount(); ++i) {
            const Beat* beat = voice->beat(i);
            if (beat->isGraced() || isHiddenRest(*beat))
                continue;
            const utils::rational start = beat->soundingOffset();
            // A drawn beat starting exactly here, in whichever voice, settles the matter and
            // overrides a candidate found in an earlier voice.
            if (start == offset)
                return offset;
            // For a beat at 0 that sounds for 4, an offset of 1 lies before 2 and moves to 0,
            // while an offset of 2 stays where it is. When beats of several voices qualify, the
            // latest start wins, being the nearest one before the mark.
            if (start < offset && offset < start + beat->soundingLength() / 2 &&
                (!within || start > *within))
                within = start;
        }
    }
    return within.value_or(offset);
}

// Where a dynamic written at an offset of a bar stands: the earliest drawn beat at or after it in
// any voice, a note rather than a rest at the same offset. Time the file leaves unwritten is a
// hidden rest, which draws nothing: a dynamic written there stands on the next beat drawn, and on
// the hidden rest only when nothing is drawn after it. Null past the bar's last beat.
Beat* dynamicBeatFrom(Bar& bar, const utils::rational& offset)
{
    Beat* found = nullptr;
    // Kept apart from found so that a hidden rest never competes with a drawn beat, even one that
    // comes later.
    Beat* hidden = nullptr;
    for (int v = 0; v < Bar::VoiceCount; ++v) {
        Voice* voice = bar.voice(v);
        for (int i = 0; i < voice->beatCount(); ++i) {
            Beat* beat = voice->beat(i);
            if (beat->isGraced() || beat->soundingOffset() < offset)
                continue;
            if (isHiddenRest(*beat)) {
                // The first hidden rest in voice order is kept, and the search goes on in the same
                // voice for a drawn beat.
                if (!hidden)
                    hidden = beat;
                continue;
            }
            // An earlier beat replaces the one found; at equal offsets a note replaces a rest, so
            // a dynamic is not left on the rest of one voice when another voice plays there.
            if (!found || beat->soundingOffset() < found->soundingOffset() ||
                (beat->soundingOffset() == found->soundingOffset() && found->isRest() &&
                 !beat->isRest()))
                found = beat;
            break;
        }
    }
    return found ? found : hidden;
}

} // namespace

// Slot 0 stands for the whole part, slot n for staff n - 1. A span still open in the same slot is
// ended where the new one begins, so a crescendo followed by a diminuendo without a stop between
// them does not overlap it.
void MusicXmlReader::openSpan(PartState& state, int kind, int slot, const utils::rational& at,
                              int value, int placement)
{
    closeOneSpan(state, kind, slot, at);
    state.spans[kind][slot] = {true, at, value, placement};
}

// Queues the finished span for applySpans, with slot - 1 as its staff: -1, from slot 0, means
// every staff of the track. Does nothing on a closed slot, so callers need not check first.
void MusicXmlReader::closeOneSpan(PartState& state, int kind, int slot, const utils::rational& at)
{
    Span& span = state.spans[kind][slot];
    if (!span.open)
        return;
    // The start is an offset in the current bar: either the span began in this bar, or applySpans
    // reset its start to 0 at the last barline.
    state.intervals.push_back({kind, span.value, span.start, at, false, slot - 1, span.placement});
    span.open = false;
}

// A stop need not name its staff the way the start did, so the closest match is tried first: the
// same slot, then a span of the whole part. A stop without a staff that finds no whole-part span
// ends those of the single staves. A stop that matches nothing has no effect.
void MusicXmlReader::closeSpan(PartState& state, int kind, int slot, const utils::rational& at)
{
    if (state.spans[kind][slot].open)
        closeOneSpan(state, kind, slot, at);
    else if (slot != 0 && state.spans[kind][0].open)
        closeOneSpan(state, kind, 0, at);
    else if (slot == 0)
        for (int other = 1; other < SpanSlots; ++other)
            closeOneSpan(state, kind, other, at);
}

void MusicXmlReader::readDirection(const pugi::xml_node& direction, PartState& state, int bar,
                                   const utils::rational& position, std::vector<PendingMark>& marks)
{
    utils::rational at = position;
    // An offset moves what is drawn; it moves what is heard only when it says so.
    utils::rational soundAt = position;
    if (pugi::xml_node offset = direction.child("offset")) {
        at = at + toOffset(childInt(offset, nullptr, 0, -(1 << 16), 1 << 16), state);
        if (offset.attribute("sound").as_bool())
            soundAt = at;
    }
    // A negative offset can point before the barline; marks are kept per bar, so it is held at the
    // bar's start.
    if (at < 0)
        at = 0;
    if (soundAt < 0)
        soundAt = 0;
    MasterBar* master = m_score.masterTrack()->masterBar(bar);
    PendingMark mark;
    mark.offset = at;
    mark.staff = modelStaff(childInt(direction, "staff", 1, 1, 16), state);
    // A span written for one staff stays on it; one written for no staff holds for the part.
    const int slot = direction.child("staff") ? mark.staff + 1 : 0;
    const int placement = placementOf(direction, Note::UsualSide);
    // A part read as two tracks gives each the marks written for its own staves.
    const bool ownStaff = state.kind.side == PartKind::BothSides || !direction.child("staff") ||
                          readsStaff(childInt(direction, "staff", 1, 1, 16), state.kind);
    int spanWords = -1; // the span that dashes or a bracket in this direction continue
    // Set only by items that end up on a beat. A direction holding nothing but a rehearsal mark, a
    // tempo or a wedge queues no mark.
    bool hasMark = false;
    bool metronome = false;

    // Document order matters here: words such as "P.M." set spanWords, and the dashes that follow
    // them, even in a later direction-type, then know which kind of span to open.
    for (pugi::xml_node type : direction.children("direction-type")) {
        for (pugi::xml_node item : type.children()) {
            const std::string name = item.name();
            if (name == "rehearsal") {
                const std::string text = trimmed(item.child_value());
                if (text.empty())
                    continue;
                // Counted for named sections and lettered ones alike, so a generated letter
                // follows the section's position in the count.
                ++m_sectionCount;
                BarSection section;
                // The size is in bytes: one or two are taken as the letter itself, anything longer
                // as a section name.
                if (text.size() <= 2) {
                    section.letter = text;
                } else {
                    // A third section called "Chorus" gets (3 - 1) % 26 = 2, the letter C, with
                    // "Chorus" as its text. The 27th starts again at A.
                    section.letter = std::string(1, char('A' + (m_sectionCount - 1) % 26));
                    section.text = text;
                }
                master->setSection(section);
            } else if (name == "segno") {
                master->setDirection(Direction::Segno, true);
            } else if (name == "coda") {
                master->setDirection(Direction::Coda, true);
            } else if (name == "words") {
                const std::string text = trimmed(withoutPrivateUse(item.child_value()));
                // Navigation marks are tested first and go to the master bar; they are not
                // repeated as free text on a beat.
                const Direction d = directionOfWords(text);
                if (d != Direction::Count) {
                    master->setDirection(d, true);
                } else if (isPalmMute(text)) {
                    spanWords = PalmMuteSpan;
                    mark.palmMute = true;
                    hasMark = true;
                } else if (isLetRing(text)) {
                    spanWords = LetRingSpan;
                    mark.letRing = true;
                    hasMark = true;
                } else if (!text.empty()) {
                    // Several words elements of one direction become one text, placed where the
                    // last of them asks to be.
                    mark.text = mark.text.empty() ? text : mark.text + " " + text;
                    mark.textPlacement = placementOf(item, placement);
                    hasMark = true;
                }
            } else if (name == "dynamics") {
                if (pugi::xml_node d = item.first_child()) {
                    const WrittenDynamic written = writtenDynamic(d);
                    mark.dynamicPlacement = placementOf(item, placement);
                    mark.dynamic = written.value;
                    mark.dynamicMark = written.mark;
                    mark.dynamicText = written.text;
                    // A dynamic without a level still counts when it has text to draw.
                    hasMark = hasMark || mark.dynamic != 0 || !mark.dynamicText.empty();
                }
            } else if (name == "octave-shift" && ownStaff) {
                // "down" writes the notes lower than they sound (8va); 15 is two octaves. The
                // pitches of the file are the sounding ones: the shift moves the heads only.
                const std::string t = item.attribute("type").value();
                const int octaves = item.attribute("size").as_int(8) == 15 ? 2 : 1;
                const std::size_t staff = std::size_t(mark.staff);
                // References into the part's state: a line started here stays in force for the
                // following notes and bars until a stop clears it.
                int& ottava = state.ottava[staff];
                PartState::OttavaStop& stop = state.ottavaStop[staff];
                if (t == "down" || t == "up") {
                    // A new line also cancels a stop that is still pending, which would otherwise
                    // end it early, and restarts the beat count that the stop branch compares with
                    // 0.
                    ottava = t == "down" ? -octaves : octaves;
                    stop.pending = false;
                    state.ottavaBeats[staff] = 0;
                } else if (t == "stop") {
                    // A stop written where the line's last note starts (some writers' way, and
                    // the only reading of a stop before any note of its line) ends the line
                    // after that note.
                    if (ottava != 0 &&
                        (m_ottavaStopsBeforeLastNote || state.ottavaBeats[staff] == 0))
                        stop = {true, bar, position};
                    else
                        ottava = 0;
                }
            } else if (name == "wedge" && ownStaff) {
                // 1 and 2 are the values applySpans hands to setHairpin. A stop carries no kind of
                // its own, as both wedges share WedgeSpan and opening one ends the other.
                const std::string t = item.attribute("type").value();
                if (t == "crescendo")
                    openSpan(state, WedgeSpan, slot, at, 1, placement);
                else if (t == "diminuendo")
                    openSpan(state, WedgeSpan, slot, at, 2, placement);
                else if (t == "stop")
                    closeSpan(state, WedgeSpan, slot, at);
            } else if (name == "metronome") {
                const std::string unit = childText(item, "beat-unit");
                const bool dotted = bool(item.child("beat-unit-dot"));
                const double perMinute = childDouble(item, "per-minute", 0.0);
                int u = Automation::QuarterUnit;
                if (unit == "eighth")
                    u = Automation::EighthUnit;
                else if (unit == "half")
                    u = dotted ? Automation::DottedHalfUnit : Automation::HalfUnit;
                else if (unit == "quarter" && dotted)
                    u = Automation::DottedQuarterUnit;
                // A metronome without a positive number leaves the flag unset, so the tempo of a
                // sound element in the same direction still applies.
                if (perMinute > 0) {
                    setTempo(bar, soundAt, perMinute, u, true);
                    metronome = true;
                }
            } else if ((name == "dashes" || name == "bracket") && ownStaff) {
                const std::string t = item.attribute("type").value();
                // With dashes or a bracket the words cover a stretch of time: applySpans will mark
                // its notes, and the flag for the single beat is taken back. Dashes that follow no
                // such words open nothing.
                if (t == "start" && spanWords >= 0) {
                    openSpan(state, spanWords, slot, at, 0);
                    if (spanWords == PalmMuteSpan)
                        mark.palmMute = false;
                    else
                        mark.letRing = false;
                } else if (t == "stop") {
                    // The stop does not say which words it belongs to, so both kinds are closed;
                    // the one that is not open is left alone.
                    closeSpan(state, PalmMuteSpan, slot, at);
                    closeSpan(state, LetRingSpan, slot, at);
                }
            }
        }
    }
    // Read after the loop for two reasons: a metronome mark has to win over the sound's tempo, and
    // jumps written as words must already be set when readSound looks for them.
    if (pugi::xml_node sound = direction.child("sound"))
        readSound(sound, bar, soundAt, !metronome);
    // A mark for a staff this track does not read is dropped here, while what went to the master
    // bar above stays, as it holds for the whole score.
    if (hasMark && ownStaff)
        marks.push_back(mark);
}

// Turns a position in the bar into the fraction that automations use: halfway through the bar's
// theoricDuration is 0.5. A bar without length gives 0, and the cap of 0.999 keeps a tempo written
// at the barline inside its own bar. The speed is held between 1 and 999.
void MusicXmlReader::setTempo(int bar, const utils::rational& position, double bpm, int unit,
                              bool printed)
{
    MasterTrack* master = m_score.masterTrack();
    const double length = master->masterBar(bar)->theoricDuration().toDouble();
    double fraction = length > 0 ? position.toDouble() / length : 0.0;
    fraction = std::clamp(fraction, 0.0, 0.999);
    bpm = std::clamp(bpm, 1.0, 999.0);
    // Has to be asked before the tempo is set, as the new automation would be found afterwards. It
    // lets a playback tempo change an existing one without hiding its printed mark.
    const bool existed =
        master->automations().automation(Automation::Tempo, bar, fraction) != nullptr;
    Automation* a = nullptr;
    // The tempo at the very start of the score is set through the master track itself. If that is
    // refused, a stays null and the visibility is not touched.
    if (bar == 0 && fraction == 0.0) {
        if (master->setTempo(bpm, unit))
            a = master->automations().automation(Automation::Tempo, 0, 0.0);
    } else if ((a = master->automations().setAutomation(Automation::Tempo, bar, fraction, bpm))) {
        a->setUnit(unit);
    }
    // A tempo given only for playback (a sound without a metronome mark) is not printed; a
    // metronome mark at the same place shows it.
    if (a && (printed || !existed))
        a->setVisible(printed);
}

void MusicXmlReader::readSound(const pugi::xml_node& sound, int bar,
                               const utils::rational& position, bool withTempo)
{
    MasterBar* master = m_score.masterTrack()->masterBar(bar);
    // A missing or unreadable tempo comes out as 0 and is ignored. The sound element counts in
    // quarter notes, hence the fixed unit.
    const double tempo = sound.attribute("tempo").as_double(0.0);
    if (withTempo && tempo > 0)
        setTempo(bar, position, tempo, Automation::QuarterUnit, false);
    // Tests presence only: these attributes may hold a label instead of yes or no. The dacapo
    // attribute is a yes-no value and is compared with "yes" below.
    const auto on = [&](const char* attribute) { return bool(sound.attribute(attribute)); };
    if (on("segno"))
        master->setDirection(Direction::Segno, true);
    if (on("coda"))
        master->setDirection(Direction::Coda, true);
    if (on("fine"))
        master->setDirection(Direction::Fine, true);
    if (on("tocoda"))
        master->setDirection(Direction::DaCoda, true);
    // Includes the jumps already set from words. When "D.C. al Fine" is there, the dacapo
    // attribute describes the same jump, and adding a plain DaCapo would give the bar a second
    // one.
    const unsigned jumps = master->directions();
    const auto anyOf = [&](std::initializer_list<Direction> ds) {
        for (Direction d : ds) {
            if (jumps & directionBit(d))
                return true;
        }
        return false;
    };
    if (std::string(sound.attribute("dacapo").value()) == "yes" &&
        !anyOf({Direction::DaCapo, Direction::DaCapoAlCoda, Direction::DaCapoAlFine}))
        master->setDirection(Direction::DaCapo, true);
    if (on("dalsegno") &&
        !anyOf({Direction::DaSegno, Direction::DaSegnoAlCoda, Direction::DaSegnoAlFine}))
        master->setDirection(Direction::DaSegno, true);
}

void MusicXmlReader::readBarline(const pugi::xml_node& barline, PartState& state, int bar)
{
    MasterBar* master = m_score.masterTrack()->masterBar(bar);
    // A missing location gives an empty string, which counts as not left.
    const std::string location = barline.attribute("location").value();
    if (pugi::xml_node repeat = barline.child("repeat")) {
        const std::string dir = repeat.attribute("direction").value();
        if (dir == "forward") {
            master->setRepeatStart(true);
        } else if (dir == "backward") {
            // A backward repeat without a count plays twice, and so does a count below 2.
            const int times = repeat.attribute("times").as_int(2);
            master->setRepeatCount(std::clamp(times, 2, 99));
        }
    }
    const std::string style = childText(barline, "bar-style");
    // The double bar belongs to the bar it ends, so one written on the left side is not given to
    // the bar after it.
    if (style == "light-light" && location != "left")
        master->setDoubleBar(true);
    if (pugi::xml_node ending = barline.child("ending")) {
        const std::string type = ending.attribute("type").value();
        unsigned mask = 0;
        // Each digit sets one bit: "1,3" sets bits 0 and 2, a mask of 5. Commas and spaces are
        // skipped.
        for (char c : std::string(ending.attribute("number").value())) {
            if (c >= '1' && c <= '8')
                mask |= 1u << (c - '1');
        }
        if (type == "start" && mask != 0) {
            // Remembered across bars, since the stop of a longer ending may come in a later bar
            // and without a number.
            state.endingMask = mask;
            master->setAlternateEndingMask(mask);
        } else if (type == "stop" || type == "discontinue") {
            // The stop's own number goes before the remembered one, and the bar that closes the
            // ending carries the mask too. With neither, the bar's mask is left as it is.
            if (mask != 0 || state.endingMask != 0)
                master->setAlternateEndingMask(mask != 0 ? mask : state.endingMask);
            // Cleared so that a later stop without a number does not pick up the ending that is
            // now over.
            state.endingMask = 0;
        }
    }
}

void MusicXmlReader::readHarmony(const pugi::xml_node& harmony, PartState& state, int /*bar*/,
                                 const utils::rational& position, std::vector<PendingMark>& marks)
{
    std::string name;
    if (pugi::xml_node root = harmony.child("root"))
        name = noteName(childText(root, "root-step"), childDouble(root, "root-alter", 0.0));
    // Without a root, only the kind "none" gives a name, "N.C."; any other harmony without a root
    // is skipped.
    if (name.empty()) {
        if (childText(harmony, "kind") == "none")
            name = "N.C.";
        else
            return;
    } else {
        // Root C, kind "dominant" without a text attribute, degree 5 altered by 1 and bass E give
        // "C" + "7" + "(#5)" + "/E" = "C7(#5)/E".
        name += kindSuffix(harmony.child("kind")) + degreesSuffix(harmony);
        if (pugi::xml_node bass = harmony.child("bass"))
            name +=
                "/" + noteName(childText(bass, "bass-step"), childDouble(bass, "bass-alter", 0.0));
    }
    // An overlong name is dropped entirely, before it can reach a beat, the track's chords or the
    // diagrams.
    if (name.size() > 64)
        return;
    utils::rational at = position;
    if (harmony.child("offset"))
        at = at + toOffset(childInt(harmony, "offset", 0, -(1 << 16), 1 << 16), state);
    PendingMark mark;
    mark.offset = at < 0 ? utils::rational(0) : at;
    mark.chord = name;
    marks.push_back(mark);
    state.track->addChord(name);

    const pugi::xml_node frame = harmony.child("frame");
    // The first diagram stored under a name is kept; later frames for the same chord are ignored.
    if (!frame || !state.track->isStringed() || state.track->diagramCollection().find(name))
        return;
    const int strings = childInt(frame, "frame-strings", 0, 0, 99);
    // A frame drawn for another number of strings does not fit this track's tuning. The chord
    // name, queued above, remains.
    if (strings != state.track->stringCount())
        return;
    const int firstFret = childInt(frame, "first-fret", 1, 1, 99);
    const int rows = childInt(frame, "frame-frets", 4, 1, 12);
    // The base fret is the number of frets above the first row: a first fret of 5 gives 4. The
    // diagram has at least 4 rows, even when the frame states fewer.
    chord::Diagram diagram(strings, firstFret > 1 ? firstFret - 1 : 0, std::max(rows, 4));
    chord::Fingering fingering;
    for (pugi::xml_node fn : frame.children("frame-note")) {
        const int s = childInt(fn, "string", 0, 0, 99);
        const int fret = childInt(fn, "fret", -1, -1, 99);
        if (s < 1 || s > strings || fret < 0)
            continue;
        // The file numbers strings from 1 at the highest, the diagram from 0 at the other end:
        // with six strings, 1 becomes 5 and 6 becomes 0.
        const int string = strings - s;
        // Row 0 is the open string whatever the base fret. With a base of 4, fret 7 lies in row 3.
        const int row = fret == 0 ? 0 : fret - diagram.baseFret();
        // A position the diagram refuses gets no finger either.
        if (!diagram.setFret(string, row))
            continue;
        const std::string finger = childText(fn, "fingering");
        if (!finger.empty() && row > 0)
            fingering.addPosition(
                {unsigned(row), unsigned(string), textInt(finger.c_str(), 0, -1, 9)});
    }
    if (!fingering.isEmpty())
        diagram.setFingering(fingering);
    state.track->setDiagram(name, diagram);
}

// Applies the queued marks to the bar's beats and leaves in the list only those that move on to
// the next bar, so the same list must be passed again for that bar. Marks are taken in the order
// they were written, which is also the order in which their texts are joined.
void MusicXmlReader::applyMarks(PartState& state, int bar, std::vector<PendingMark>& marks)
{
    // A mark written at the bar's end, after its last beat, stands at the start of the next.
    std::vector<PendingMark> atNextBar;
    for (PendingMark& mark : marks) {
        Bar* b = state.track->bar(bar, mark.staff);
        if (!b)
            continue;
        // A chord name keeps its own place: the beat of the name before it may be the one it
        // falls in.
        if (mark.chord.empty())
            mark.offset = markOffsetOnBeats(*b, mark.offset);
        Beat* beat = nullptr;
        // The beat that starts at the mark, or the one sounding there.
        for (int v = 0; v < Bar::VoiceCount && !beat; ++v) {
            // Voices are tried in order, and the first one with a beat at or after the mark
            // supplies it, even if a later voice has an earlier beat.
            Voice* voice = b->voice(v);
            for (int i = 0; i < voice->beatCount() && !beat; ++i) {
                Beat* candidate = voice->beat(i);
                if (!candidate->isGraced() && candidate->soundingOffset() >= mark.offset)
                    beat = candidate;
            }
        }
        // Reached when no voice has a beat starting at or after the mark, for instance inside the
        // bar's last note.
        if (!beat)
            beat = b->findBeatAtSoundingOffset(mark.offset, 0);
        if (!beat) {
            // The mark moves on only when every voice has ended by its offset. An offset of 0
            // never counts as past the end, so a mark already carried over once is dropped, not
            // passed along from bar to bar.
            bool pastEnd = mark.offset > 0;
            for (int v = 0; v < Bar::VoiceCount; ++v)
                pastEnd = pastEnd && !(mark.offset < b->voice(v)->totalLength());
            if (pastEnd) {
                atNextBar.push_back(mark);
                atNextBar.back().offset = 0;
            }
            continue;
        }
        // A dynamic stands where it is written, over a rest too; it is drawn as written even
        // where it repeats the level in force.
        Beat* dynamicBeat = dynamicBeatFrom(*b, mark.offset);
        // No beat starts from the mark on, so the dynamic goes to the beat that is sounding there.
        if (!dynamicBeat)
            dynamicBeat = beat;
        if (mark.dynamic != 0) {
            dynamicBeat->setDynamic(mark.dynamic);
            dynamicBeat->setDynamicMark(mark.dynamicMark);
            dynamicBeat->setDynamicWritten(true);
            // Over a rest, the level is also the first note's after it in the bar, which plays
            // at it (the mark stays on the rest: drawn once).
            if (dynamicBeat->isRest()) {
                // A level the note already has is kept: 0 means that none was set.
                if (Beat* played = firstNoteFrom(*b, dynamicBeat->soundingOffset());
                    played && played->dynamic() == 0)
                    played->setDynamic(mark.dynamic);
            }
        }
        if (!mark.dynamicText.empty())
            dynamicBeat->setDynamicText(mark.dynamicText);
        if (mark.dynamic != 0 || !mark.dynamicText.empty())
            dynamicBeat->setDynamicPlacement(mark.dynamicPlacement);
        if (!mark.text.empty()) {
            // Words written on both sides of one beat share a line on the usual side.
            if (!beat->hasFreeText())
                beat->setTextPlacement(mark.textPlacement);
            else if (beat->textPlacement() != mark.textPlacement)
                beat->setTextPlacement(Note::UsualSide);
            beat->setFreeText(beat->hasFreeText() ? beat->freeText() + " " + mark.text : mark.text);
        }
        if (!mark.chord.empty())
            beat->setChord(mark.chord);
        for (Note* n : beat->notes()) {
            if (mark.palmMute)
                n->setPalmMute(true);
            if (mark.letRing)
                n->setLetRing(true);
        }
    }
    // Also empties the list when nothing is carried over, so the marks just applied are not
    // applied again.
    marks = std::move(atNextBar);
}

// Cuts the spans at the barline and draws the pieces. A wedge from offset 2 of one bar to offset 1
// of the next becomes 2 to the end here, then 0 to 1 in the following bar. It has to run once for
// each bar, after the bar's directions are read.
void MusicXmlReader::applySpans(PartState& state, int bar)
{
    for (int kind = 0; kind < SpanKinds; ++kind) {
        for (int slot = 0; slot < SpanSlots; ++slot) {
            Span& span = state.spans[kind][slot];
            if (span.open) {
                // The end of 0 is a filler: toEnd is true, so the end is not looked at. The span
                // itself stays open.
                state.intervals.push_back(
                    {kind, span.value, span.start, 0, true, slot - 1, span.placement});
                span.start = 0;
            }
        }
    }
    for (const Interval& interval : state.intervals) {
        // Limited to the staves this part owns in the track, even for a span that holds for the
        // whole part.
        for (int staff = state.firstStaff; staff < state.firstStaff + state.ownStaves; ++staff) {
            if (interval.staff >= 0 && interval.staff != staff)
                continue;
            Bar* b = state.track->bar(bar, staff);
            // A span starts where a mark written at its start would stand.
            const utils::rational from = b ? markOffsetOnBeats(*b, interval.from) : interval.from;
            for (int v = 0; b && v < Bar::VoiceCount; ++v) {
                Voice* voice = b->voice(v);
                for (int i = 0; i < voice->beatCount(); ++i) {
                    Beat* beat = voice->beat(i);
                    const utils::rational at = beat->soundingOffset();
                    // The end is exclusive: a beat that starts exactly where the span stops is not
                    // part of it.
                    if (at < from || (!interval.toEnd && at >= interval.to))
                        continue;
                    // A hairpin belongs to the beat, so it is set on rests as well; palm mute and
                    // let ring belong to the notes.
                    if (interval.kind == WedgeSpan) {
                        beat->setHairpin(interval.value);
                        beat->setHairpinPlacement(interval.placement);
                        continue;
                    }
                    for (Note* n : beat->notes()) {
                        if (interval.kind == PalmMuteSpan)
                            n->setPalmMute(true);
                        else
                            n->setLetRing(true);
                    }
                }
            }
        }
    }
    // The offsets hold for this bar alone; kept any longer, they would be drawn again in the next
    // one.
    state.intervals.clear();
}

} // namespace kv
