#include "scoreio/musicxmlreader.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/drumkit.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "scoreio/musicxmlutil.h"

#include <algorithm>
#include <cstdlib>

namespace kv {

using namespace musicxml;

namespace {

int noteValueOfType(const std::string& type)
{
    static const char* names[] = {"whole", "half", "quarter", "eighth", "16th",
                                  "32nd",  "64th", "128th",   "256th"};
    for (int i = 0; i < 9; ++i) {
        if (type == names[i])
            return RhythmValue::Whole + i;
    }
    if (type == "breve" || type == "long" || type == "maxima")
        return RhythmValue::Whole;
    if (type == "512th" || type == "1024th")
        return RhythmValue::TwoHundredFiftySixth;
    return 0;
}

// The longest plain or dotted value that fits in length (a 256th when nothing fits).
RhythmValue largestFitting(const utils::rational& length)
{
    for (int value = RhythmValue::Whole; value <= RhythmValue::TwoHundredFiftySixth; ++value) {
        for (int dots = RhythmValue::MaxDots; dots >= 0; --dots) {
            const RhythmValue r(value, dots);
            if (r.getLength() <= length)
                return r;
        }
    }
    return RhythmValue(RhythmValue::TwoHundredFiftySixth);
}

// A value of exactly length when one exists, with a triplet when that is what it takes.
RhythmValue rhythmOfLength(const utils::rational& length)
{
    RhythmValue r = largestFitting(length);
    if (r.getLength() == length)
        return r;
    RhythmValue triplet = largestFitting(length * utils::rational(3, 2));
    triplet.setPrimaryTuplet(3, 2);
    if (triplet.getLength() == length)
        return triplet;
    return r;
}

// Percussion key of an unpitched note drawn at step/octave on the kit's staff.
int drumKeyOfPosition(const Track& track, const std::string& step, int octave)
{
    const int index = stepIndex(step);
    const auto* kit = dynamic_cast<const DrumKit*>(track.instrument());
    if (index < 0 || !kit)
        return 38;
    const int line = 38 - (octave * 7 + index); // F5, the top line, is line 0
    const DrumKit::Element* e = kit->findElementForLine(line);
    return e ? e->midiKey : 38;
}

} // namespace

void MusicXmlReader::readNote(const pugi::xml_node& note, PartState& state, int bar,
                              const utils::rational& position)
{
    if (note.child("cue"))
        return;
    const int xmlStaff = childInt(note, "staff", 1, 1, 16);
    if (state.kind.tabStaff > 0 && state.kind.staves > 1 && xmlStaff != state.kind.tabStaff)
        return; // the notation staff repeats the tablature's notes
    const int staff = modelStaff(xmlStaff, state);
    Bar* modelBar = state.track->bar(bar, staff);
    if (!modelBar)
        return;

    // Voices are numbered per part; each staff gives its first four voices model voices.
    const std::string voiceName = note.child("voice") ? childText(note, "voice") : "1";
    auto found = state.voiceIndex[staff].find(voiceName);
    int voice = 0;
    if (found != state.voiceIndex[staff].end()) {
        voice = found->second;
    } else {
        if (state.voiceCount[staff] >= Bar::VoiceCount)
            return;
        voice = state.voiceCount[staff]++;
        state.voiceIndex[staff][voiceName] = voice;
    }

    Beat* beat = nullptr;
    if (note.child("chord")) {
        beat = state.lastBeat[staff][voice];
        if (!beat || beat->bar() != modelBar || beat->isRest())
            return;
    } else {
        beat = placeBeat(state, modelBar, voice, position, note, bool(note.child("grace")));
        state.lastBeat[staff][voice] = beat;
        if (!beat)
            return;
        readLyrics(note, state, beat);
    }
    if (note.child("rest"))
        return;
    if (beat->noteCount() >= MaxNotesPerBeat)
        return;
    Note* modelNote = addNote(note, state, beat);
    if (modelNote)
        readNotations(note, state, beat, modelNote);
}

Beat* MusicXmlReader::placeBeat(PartState& state, Bar* modelBar, int voice,
                                const utils::rational& position, const pugi::xml_node& note,
                                bool grace)
{
    Voice* v = modelBar->voice(voice);
    if (!v || v->beatCount() >= MaxBeatsPerVoice)
        return nullptr;
    MasterBar* master = modelBar->masterBar();
    const utils::rational barLength = master->theoricDuration();
    const bool free = master->hasFreeTime();

    // The written value; a note without one takes the value of its duration.
    RhythmValue rhythm;
    const int value = noteValueOfType(childText(note, "type"));
    if (value != 0) {
        int dots = 0;
        for (pugi::xml_node d = note.child("dot"); d && dots < RhythmValue::MaxDots;
             d = d.next_sibling("dot"))
            ++dots;
        rhythm = RhythmValue(value, dots);
        if (pugi::xml_node tm = note.child("time-modification")) {
            const int actual = childInt(tm, "actual-notes", 1, 1, 255);
            const int normal = childInt(tm, "normal-notes", 1, 1, 255);
            if (actual != normal)
                rhythm.setPrimaryTuplet(actual, normal);
        }
    } else if (grace) {
        rhythm = RhythmValue(RhythmValue::Eighth);
    } else {
        const long long d = childInt(note, "duration", 0, 0, 1 << 20);
        const utils::rational length = toOffset(d, state);
        if (length <= 0)
            return nullptr;
        // A whole-measure rest lasts the bar.
        rhythm = rhythmOfLength(
            note.child("rest").attribute("measure").as_bool() && !free ? barLength : length);
    }

    utils::rational end = v->totalLength();
    if (position > end) {
        // A gap in the voice (forward, backup to a later voice start): fill it with rests.
        if (!free && position > barLength)
            return nullptr;
        for (int guard = 0; end < position && guard < 16; ++guard) {
            if (!v->appendBeat(largestFitting(position - end)))
                return nullptr;
            end = v->totalLength();
        }
        if (end != position)
            return nullptr;
    } else if (position < end && !grace) {
        return nullptr; // overlaps the previous beat of the voice
    }
    if (!grace && !free) {
        const utils::rational room = barLength - end;
        if (room <= 0)
            return nullptr; // the bar is full
        if (rhythm.getLength() > room)
            rhythm = largestFitting(room);
    }
    Beat* beat = v->appendBeat(rhythm);
    if (beat && grace) {
        const std::string slash = note.child("grace").attribute("slash").value();
        beat->setGraceType(slash == "yes" ? Beat::Acciaccatura : Beat::Appoggiatura);
    }
    return beat;
}

Note* MusicXmlReader::addNote(const pugi::xml_node& note, PartState& state, Beat* beat)
{
    Track& track = *state.track;
    if (track.isNonPitched()) {
        int key = -1;
        if (pugi::xml_node instrument = note.child("instrument")) {
            // Keys collected from the part list live on the reader's part info; the note only
            // names its instrument, looked up by the caller's map.
            const auto it = m_unpitchedKeys.find(instrument.attribute("id").value());
            if (it != m_unpitchedKeys.end())
                key = it->second;
        }
        if (key < 0) {
            const pugi::xml_node u = note.child("unpitched");
            const pugi::xml_node p = u ? u : note.child("pitch");
            const std::string step = childText(p, u ? "display-step" : "step");
            const int octave = childInt(p, u ? "display-octave" : "octave", 4, 0, 9);
            key = drumKeyOfPosition(track, step, octave);
        }
        return beat->addPitchedNote(std::clamp(key, 0, 127));
    }

    const pugi::xml_node pitch = note.child("pitch");
    int midi = -1;
    if (pitch) {
        const int step = stepSemitone(childText(pitch, "step"));
        if (step >= 0)
            midi = (childInt(pitch, "octave", 4, 0, 9) + 1) * 12 + step +
                   int(std::lround(childDouble(pitch, "alter", 0.0))) + state.transpose;
    } else if (pugi::xml_node u = note.child("unpitched")) {
        const int step = stepSemitone(childText(u, "display-step"));
        if (step >= 0)
            midi = (childInt(u, "display-octave", 4, 0, 9) + 1) * 12 + step;
    }

    if (track.isStringed()) {
        const int strings = track.stringCount();
        const pugi::xml_node technical = note.child("notations").child("technical");
        if (technical.child("string") && technical.child("fret")) {
            const int s = childInt(technical, "string", 0, 0, 99);
            const int fret = childInt(technical, "fret", 0, 0, 99);
            if (s >= 1 && s <= strings) {
                const int string = strings - s;
                for (Note* other : beat->notes()) {
                    if (other->string() == string)
                        return nullptr;
                }
                return beat->addStringedNote(string, fret);
            }
        }
        if (midi < 0)
            return nullptr;
        // No tablature: the lowest fret on a free string.
        int bestString = -1;
        int bestFret = 100;
        for (int string = strings - 1; string >= 0; --string) {
            const int fret = midi - track.tuning().tuning(string) - track.capoFret();
            if (fret < 0 || fret > 24 || fret >= bestFret)
                continue;
            bool used = false;
            for (Note* other : beat->notes())
                used = used || other->string() == string;
            if (!used) {
                bestString = string;
                bestFret = fret;
            }
        }
        return bestString >= 0 ? beat->addStringedNote(bestString, bestFret) : nullptr;
    }
    if (midi < 0)
        return nullptr;
    return beat->addPitchedNote(std::clamp(midi, 0, 127));
}

void MusicXmlReader::readNotations(const pugi::xml_node& note, const PartState& state, Beat* beat,
                                   Note* n)
{
    for (pugi::xml_node tie : note.children("tie")) {
        if (std::string(tie.attribute("type").value()) == "stop")
            n->setTieDestination(true);
    }
    const std::string head = childText(note, "notehead");
    if (head == "x" && state.track->isStringed())
        n->setDead(true);
    if (std::string(note.child("notehead").attribute("parentheses").value()) == "yes")
        n->setAntiAccent(Note::GhostNote);

    for (pugi::xml_node notations : note.children("notations")) {
        for (pugi::xml_node tied : notations.children("tied")) {
            if (std::string(tied.attribute("type").value()) == "stop")
                n->setTieDestination(true);
        }
        for (pugi::xml_node slide : notations.children("slide")) {
            if (std::string(slide.attribute("type").value()) == "start")
                n->setSlideFlags(n->slideFlags() | Note::ShiftSlide);
        }
        for (pugi::xml_node gliss : notations.children("glissando")) {
            if (std::string(gliss.attribute("type").value()) == "start")
                n->setGlide(1);
        }
        if (pugi::xml_node arp = notations.child("arpeggiate")) {
            const std::string dir = arp.attribute("direction").value();
            beat->setArpeggio(dir == "down" ? Beat::Down : Beat::Up);
        }
        if (pugi::xml_node fermata = notations.child("fermata")) {
            (void)fermata;
            MasterBar* mb = beat->bar()->masterBar();
            if (mb && mb->theoricDuration() > beat->soundingOffset())
                mb->addFermata({0, beat->soundingOffset()});
        }
        for (pugi::xml_node dyn : notations.children("dynamics")) {
            if (pugi::xml_node d = dyn.first_child())
                beat->setDynamic(dynamicValue(d.name()));
        }
        int accents = n->accentFlags();
        for (pugi::xml_node a : notations.child("articulations").children()) {
            const std::string name = a.name();
            if (name == "staccato")
                accents |= Note::Staccato;
            else if (name == "staccatissimo" || name == "spiccato")
                accents |= Note::Staccatissimo;
            else if (name == "strong-accent")
                accents |= Note::StrongAccent;
            else if (name == "accent")
                accents |= Note::Accent;
            else if (name == "tenuto")
                accents |= Note::Tenuto;
        }
        n->setAccentFlags(accents);
        for (pugi::xml_node o : notations.child("ornaments").children()) {
            const std::string name = o.name();
            if (name == "trill-mark")
                n->setTrillFret(state.track->isStringed() ? std::min(n->fret() + 2, 99) : 0);
            else if (name == "wavy-line" && std::string(o.attribute("type").value()) == "start")
                n->setVibrato(1);
            else if (name == "turn")
                n->setOrnament(1);
            else if (name == "inverted-turn")
                n->setOrnament(2);
            else if (name == "mordent")
                n->setOrnament(3);
            else if (name == "inverted-mordent")
                n->setOrnament(4);
            else if (name == "tremolo") {
                const int strokes = childInt(o, nullptr, 0, 0, 8);
                if (strokes >= 1 && strokes <= 3)
                    beat->setTremolo(utils::rational(1, 1 << strokes));
            }
        }
        std::vector<pugi::xml_node> bends;
        for (pugi::xml_node t : notations.child("technical").children()) {
            const std::string name = t.name();
            const std::string type = t.attribute("type").value();
            if ((name == "hammer-on" || name == "pull-off") && type == "start")
                n->setHopoOrigin(true);
            else if (name == "bend")
                bends.push_back(t);
            else if (name == "harmonic") {
                Note::Harmonic h;
                h.type = t.child("artificial") ? 1 : 0;
                h.fret = float(std::max(0, n->fret()));
                n->setHarmonic(h);
            } else if (name == "fingering") {
                const std::string f = childText(t, nullptr);
                const int finger = f == "t" ? 0 : std::atoi(f.c_str());
                if (!f.empty() && finger >= 0 && finger <= 4)
                    n->setLeftHandFingering(finger + 1);
            } else if (name == "pluck") {
                static const std::string letters = "pimac";
                const std::string f = lowerCase(childText(t, nullptr));
                const auto at = f.size() == 1 ? letters.find(f[0]) : std::string::npos;
                if (at != std::string::npos)
                    n->setRightHandFingering(int(at) + 1);
            } else if (name == "tap") {
                if (std::string(t.attribute("hand").value()) == "left")
                    n->setLeftHandTapped(true);
                else
                    n->setTapped(true);
            }
        }
        if (!bends.empty()) {
            // Hundredths of a tone: a semitone is 50.
            auto amount = [](const pugi::xml_node& b) {
                return std::clamp(int(std::lround(childDouble(b, "bend-alter", 0.0) * 50)), -400,
                                  400);
            };
            Note::Bend bend;
            const pugi::xml_node first = bends.front();
            const int a = std::abs(amount(first));
            if (first.child("pre-bend")) {
                bend = {4, a, a, a, false};
            } else if (first.child("release")) {
                bend = {6, a, a, 0, false};
            } else {
                bend = {1, 0, a, a, false};
            }
            if (bends.size() > 1 && bends[1].child("release"))
                bend = {bend.type == 4 ? 5 : 2, bend.origin, a, 0, false};
            n->setBend(bend);
        }
    }
}

void MusicXmlReader::readLyrics(const pugi::xml_node& note, PartState& state, Beat* beat)
{
    for (pugi::xml_node lyric : note.children("lyric")) {
        const std::string number = lyric.attribute("number").value();
        auto it = state.lyricLines.find(number);
        if (it == state.lyricLines.end()) {
            if (state.lyricNumbers >= Beat::LyricsLines)
                continue;
            it = state.lyricLines.emplace(number, state.lyricNumbers++).first;
        }
        std::string text;
        for (pugi::xml_node t : lyric.children("text"))
            text += t.child_value();
        if (text.empty())
            continue;
        const std::string syllabic = childText(lyric, "syllabic");
        if (syllabic == "begin" || syllabic == "middle")
            text += "-";
        beat->setLyrics(it->second, text);
    }
}

} // namespace kv
