/*
 * Renders a score as plain text, one line per item, for reading or comparing by eye. dumpScore
 * prints the properties, the tempo, the tracks and then the bars, and calls dumpBeat for the beats
 * of each voice that is not empty; dumpBeat prints its own line and then calls dumpNote for its
 * notes. Indentation shows the nesting. The small helpers leave out values that equal their usual
 * setting, so a line mostly shows what is special about its item. Nothing in the score is changed.
 */
#include "kv/scoredump.h"

#include "kv/attributeids.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "kv/voice.h"

#include <sstream>

namespace kv {

namespace {

// A whole number prints without its denominator: 2/1 gives "2", while 3/8 gives "3/8".
std::string fraction(const utils::rational& r)
{
    return r.denominator() == 1
               ? std::to_string(r.numerator())
               : std::to_string(r.numerator()) + "/" + std::to_string(r.denominator());
}

void flag(std::ostream& out, bool on, const char* name)
{
    if (on)
        out << ' ' << name;
}

// Prints the number only when it differs from the fallback, which is 0 unless the caller names
// another. A trill fret of 0 therefore prints as "trill=0", because its fallback is -1, while a
// glide of 0 prints nothing.
void value(std::ostream& out, int v, const char* name, int fallback = 0)
{
    if (v != fallback)
        out << ' ' << name << '=' << v;
}

void dumpNote(std::ostream& out, const Note& n)
{
    out << "      note";
    // A negative string number means the note is held by pitch alone, so string and fret are left
    // out and the pitch that follows identifies it.
    if (n.string() >= 0)
        out << " s" << n.string() << ":f" << n.fret();
    out << " pitch=" << n.pitch();
    flag(out, n.isTieDestination(), "tie");
    flag(out, n.isDead(), "dead");
    flag(out, n.isHidden(), "hidden");
    flag(out, n.areDotsHidden(), "dots-hidden");
    value(out, n.headShape(), "head");
    value(out, n.headFill(), "head-fill");
    value(out, n.antiAccent(), "ghost");
    value(out, n.accentFlags(), "accents");
    // Prints a placement only when it departs from the usual side; a value that is neither usual
    // nor Above reads as below. The fingerings further down use it too.
    const auto side = [&out](int placement, const char* name) {
        if (placement != Note::UsualSide)
            out << ' ' << name << '=' << (placement == Note::Above ? "above" : "below");
    };
    side(n.articulationPlacement(), "articulations");
    side(n.ornamentPlacement(), "ornaments");
    side(n.technicalPlacement(), "technical");
    flag(out, n.hasLetRing(), "let-ring");
    flag(out, n.hasPalmMute(), "palm-mute");
    flag(out, n.isHopoOrigin(), "hopo");
    value(out, n.slideFlags(), "slide");
    value(out, n.glide(), "glide");
    value(out, n.leftHandFingering(), "lh");
    value(out, n.rightHandFingering(), "rh");
    value(out, n.ornament(), "ornament");
    value(out, n.vibrato(), "vibrato");
    value(out, n.trillFret(), "trill", -1);
    flag(out, n.isTapped(), "tap");
    flag(out, n.isLeftHandTapped(), "lh-tap");
    // The four numbers are type, origin, middle and destination, in that order, so a bend of type
    // 1 from 0 through 50 to 100 prints as "bend=1:0:50:100".
    if (n.isBended())
        out << " bend=" << n.bend().type << ':' << n.bend().origin << ':' << n.bend().middle << ':'
            << n.bend().destination;
    if (n.isHarmonic())
        out << " harmonic=" << n.harmonic().type << ':' << n.harmonic().fret;
    // A step below 0 means the note has no spelling of its own. The octave handed over is a fixed
    // 4, so the printed name tells the step and accidental and not the register, which pitch=
    // already gives.
    if (n.spelling().step >= 0)
        out << " spelled="
            << Music::noteNameToString({n.spelling().step, n.spelling().accidental, 4});
    flag(out, n.spelling().shown, "accidental-shown");
    value(out, n.spelling().beyond, "beyond");
    // NoLine is the value left out here, in place of the usual 0.
    value(out, n.unpitchedLine(), "line", Note::NoLine);
    value(out, n.writtenString(), "string");
    for (const Note::FurtherFingering& f : n.furtherFingerings()) {
        // Indexed by the fingering's joint, so the order must follow that enumeration and the
        // joint must lie between 0 and 2. A left-hand finger 3 with joint 1 prints as "lh+subst3",
        // and with joint 0 as "lh+3".
        static const char* const joints[] = {"", "subst", "alt"};
        out << ' ' << (f.rightHand ? "rh+" : "lh+") << joints[f.joint] << f.finger;
        side(f.placement, "side");
    }
    out << '\n';
}

void dumpBeat(std::ostream& out, const Beat& b)
{
    const RhythmValue& r = b.rhythm();
    out << "    beat @" << fraction(b.soundingOffset()) << " len=" << fraction(b.length())
        << " value=" << r.getNoteValue();
    value(out, r.getAugmentationDot(), "dots");
    // The ratio is packed into one integer with its first number in the low byte and its second
    // above it: 515 is 3 + 2 * 256 and prints as "3:2".
    if (r.hasPrimaryTuplet())
        out << " tuplet=" << (r.getPrimaryTupletRatio() & 0xff) << ':'
            << (r.getPrimaryTupletRatio() >> 8);
    value(out, b.graceType(), "grace");
    flag(out, b.isRest(), "rest");
    // The Variant(0) passed along is what an unset attribute reads as, so a beat without it counts
    // as not hidden. The cue and lyrics attributes are read the same way.
    flag(out, b.attribute(attr::BeatHidden, utils::Variant(0)).getInt() == 1, "hidden");
    value(out, b.attribute(attr::BeatCue, utils::Variant(0)).getInt(), "cue");
    flag(out, b.attribute(attr::BeatLyricsPrinted, utils::Variant(0)).getInt() == 1,
         "lyrics-printed");
    flag(out, b.isSlashed(), "slashed");
    flag(out, b.isStemlessSlash(), "stemless");
    flag(out, b.hasLegato(), "legato");
    value(out, b.slurStarts(), "slur-starts");
    value(out, b.slurEnds(), "slur-ends");
    // Placements are kept per starting slur, hence the bound. The index in the output counts from
    // 0, and a slur on its automatic side prints nothing.
    for (int i = 0; i < b.slurStarts(); ++i) {
        if (b.slurPlacement(i) != Beat::SlurAuto)
            out << " slur-" << i << (b.slurPlacement(i) == Beat::SlurAbove ? "=above" : "=below");
    }
    // Voices print counted from 1 while the bar distance prints as stored: voice index 1, one bar
    // on, at offset 1/4 gives "slur-to=voice2:bar+1@1/4", followed by ",above" or ",below" when a
    // side is set.
    for (const Beat::VoiceSlur& slur : b.voiceSlurs()) {
        out << " slur-to=voice" << slur.voice + 1 << ":bar+" << slur.bars << "@"
            << fraction(slur.offset);
        if (slur.placement != Beat::SlurAuto)
            out << (slur.placement == Beat::SlurAbove ? ",above" : ",below");
    }
    value(out, b.ottavia(), "ottava");
    value(out, b.dynamic(), "dynamic");
    if (b.dynamicMark() != Beat::PlainDynamic)
        out << " dynamic-mark=" << Beat::dynamicMarkName(b.dynamicMark());
    if (!b.dynamicText().empty())
        out << " dynamic-text=\"" << b.dynamicText() << '"';
    if (b.isDynamicWritten())
        out << " dynamic-written";
    value(out, b.hairpin(), "hairpin");
    // The three sides share one rule, the same as for notes: the usual side prints nothing.
    for (const auto& [placement, name] : {std::pair{b.dynamicPlacement(), "dynamic-side"},
                                          std::pair{b.hairpinPlacement(), "hairpin-side"},
                                          std::pair{b.textPlacement(), "text-side"}}) {
        if (placement != Note::UsualSide)
            out << ' ' << name << '=' << (placement == Note::Above ? "above" : "below");
    }
    value(out, b.pickStroke(), "pick-stroke");
    value(out, b.arpeggio(), "arpeggio");
    if (b.hasTremolo())
        out << " tremolo=" << fraction(b.tremolo());
    if (b.hasChord())
        out << " chord=\"" << b.chord() << '"';
    if (b.hasFreeText())
        out << " text=\"" << b.freeText() << '"';
    // Lines are stored from 0 and printed from 1, so the first lyrics line appears as "lyric1".
    for (int line = 0; line < Beat::LyricsLines; ++line) {
        if (!b.lyrics(line).empty())
            out << " lyric" << line + 1 << "=\"" << b.lyrics(line) << '"';
    }
    out << '\n';
    // The notes follow the finished beat line, each on a line of its own and indented deeper.
    for (Note* n : b.notes())
        dumpNote(out, *n);
}

} // namespace

std::string dumpScore(const Score& score)
{
    std::ostringstream out;
    for (int id = 0; id < PropertyCount; ++id) {
        if (!score.property(id).empty())
            out << scorePropertyToString(id) << ": " << score.property(id) << '\n';
    }
    const MasterTrack& master = *score.masterTrack();
    out << "tempo " << master.tempoValue() << " unit=" << master.tempoUnit();
    // The tempo at the very start may have no automation, in which case the pointer is null and
    // "hidden" is not printed.
    const Automation* start = master.automations().automation(Automation::Tempo, 0, 0.0);
    flag(out, start && !start->isVisible(), "hidden");
    flag(out, master.hasAnacrusis(), "anacrusis");
    out << '\n';
    // The upper bound of 1 << 30 lies far past any bar a score holds, so it takes in the tempo
    // automations up to the end.
    for (Automation* a : master.automations().automations(0, 1 << 30, Automation::Tempo)) {
        if (a->index() == 0 && a->position() == 0.0)
            continue; // the tempo above
        out << "tempo-change bar=" << a->index() + 1 << " at=" << a->position()
            << " value=" << a->value() << " unit=" << a->unit() << '\n';
    }
    for (int t = 0; t < score.trackCount(); ++t) {
        const Track& track = *score.track(t);
        out << "track " << t + 1 << " \"" << track.name()
            << "\" instrument=" << track.instrument()->id() << " staves=" << track.staffCount();
        // The tuning and capo are printed just for stringed tracks, with the string pitches in
        // string order and separated by commas.
        if (track.isStringed()) {
            out << " tuning=";
            for (int s = 0; s < track.stringCount(); ++s)
                out << (s ? "," : "") << track.tuning().tuning(s);
            value(out, track.capoFret(), "capo");
        }
        value(out, track.standardNotationSounding().semitones, "written-above");
        if (!track.hasStandardNotation())
            out << " no-notation";
        if (track.isStringed() && !track.hasTablature())
            out << " no-tablature";
        if (track.isNameHidden())
            out << " name-hidden";
        out << '\n';
        for (const auto& d : track.diagramCollection().items()) {
            out << "  diagram \"" << d.name << "\" base=" << d.diagram.baseFret() << " frets=";
            for (int s = 0; s < d.diagram.stringCount(); ++s)
                out << (s ? "," : "") << d.diagram.fret(s);
            out << '\n';
        }
    }
    // Bars form the outer loop and tracks the inner one, so what sounds together in one bar stands
    // together in the text.
    for (int i = 0; i < master.masterBarCount(); ++i) {
        const MasterBar& mb = *master.masterBar(i);
        out << "bar " << i + 1 << " time=" << mb.timeSignature().numerator() << '/'
            << mb.timeSignature().denominator() << " key=" << mb.keySignature().getNbAccidentals();
        flag(out, mb.keySignature().isMinor(), "minor");
        // Presence is tested rather than the value, so a bar numbered 0 still prints its number.
        if (mb.hasAttribute(attr::MasterBarNumber))
            out << " number=" << mb.attribute(attr::MasterBarNumber).getInt();
        flag(out, mb.attribute(attr::MasterBarUncounted, utils::Variant(0)).getInt() == 1,
             "uncounted");
        flag(out, mb.hasFreeTime(), "free");
        flag(out, mb.hasRepeatStart(), "repeat-start");
        value(out, mb.repeatCount(), "repeat-end");
        flag(out, mb.hasDoubleBar(), "double-bar");
        value(out, int(mb.alternateEndingMask()), "endings");
        value(out, int(mb.directions()), "directions");
        if (const BarSection* s = mb.section())
            out << " section=\"" << s->letter << "\":\"" << s->text << '"';
        for (const MasterBar::FermataInfo& f : mb.fermatas())
            out << " fermata=" << f.type << '@' << fraction(f.position)
                << (f.below ? "-below" : "");
        out << '\n';
        for (int t = 0; t < score.trackCount(); ++t) {
            const Track& track = *score.track(t);
            for (int staff = 0; staff < track.staffCount(); ++staff) {
                // The track may have no bar here; the null test in the loop condition below then
                // skips the staff.
                const Bar* bar = track.bar(i, staff);
                for (int v = 0; bar && v < Bar::VoiceCount; ++v) {
                    const Voice* voice = bar->voice(v);
                    // Clef, key, line count and clef changes are printed on the voice lines, so a
                    // staff whose voices are empty in this bar prints nothing for it.
                    if (voice->isEmpty())
                        continue;
                    out << "  track " << t + 1 << " staff " << staff + 1 << " voice " << v + 1
                        << " clef=" << bar->clef();
                    if (const std::optional<KeySignature>& key = bar->writtenKey())
                        out << " key=" << key->getNbAccidentals() << (key->isMinor() ? "m" : "");
                    // Five lines are the ordinary staff and are not mentioned.
                    value(out, bar->lineCount(), "lines", 5);
                    value(out, bar->ottavia(), "ottava");
                    for (const Bar::ClefChange& c : bar->clefChanges())
                        out << " clef@" << fraction(c.offset) << "=" << c.clef;
                    out << '\n';
                    for (Beat* beat : voice->beats())
                        dumpBeat(out, *beat);
                }
            }
        }
    }
    return out.str();
}

} // namespace kv
