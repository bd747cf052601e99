/*
 * Turns a score into an XML document rooted at kvif and rebuilds a score from one. Writers and
 * readers come in pairs that share element names, attribute names and defaults, and the two sides
 * must change together. Writing walks from the score down through master bars, tracks, bars,
 * voices and beats to notes. Reading goes the same way, but creates the bars before the tracks,
 * since automations and bar elements are checked against them. Values out of range are either
 * refused with KV_THROW or brought into range and counted in Clamped, whose totals become load
 * warnings at the end.
 */
#include "kv/scoreserializer.h"

#include "kv/attributeids.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/coreexception.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/pagesetup.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "scoreio/layoutbudget.h"
#include "scoreio/messagetext.h"
#include "scoreio/xmlelementcount.h"
#include "scoreio/xmlfields.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <sstream>

namespace kv {

using namespace xmlfields;

namespace {

// Stores each attribute as its id, a type name and its value as text. The id is written in
// hexadecimal with eight digits, so 26 becomes "0x0000001A"; readAttributes parses it back in base
// 16, where the 0x prefix is accepted.
void writeAttributes(pugi::xml_node parent, const AttributeContainer& container)
{
    // Indexed by the Variant's type, so the order of the names must follow that enumeration. The
    // names are part of the file format, as readAttributes compares against them.
    static const char* types[] = {"null", "bool", "int", "uint", "double", "string"};
    for (const auto& [id, value] : container.attributes()) {
        pugi::xml_node a = parent.append_child("attribute");
        // "0x", eight digits and the closing zero take 11 bytes, so 16 are enough for a 32-bit id.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", id);
        a.append_attribute("id") = hex;
        a.append_attribute("type") = types[int(value.type())];
        a.append_attribute("value") = value.getString().c_str();
    }
}

// Sizes and counts past what a page can show (AttributeContainer::maximum) are brought down to
// the largest and counted in `clamped`; any other value the model refuses is refused.
void readAttributes(const pugi::xml_node& parent, AttributeContainer& container, int& clamped)
{
    for (pugi::xml_node a : parent.children("attribute")) {
        const std::uint32_t id =
            std::uint32_t(std::strtoul(a.attribute("id").value(), nullptr, 16));
        const std::string type = a.attribute("type").value();
        const pugi::xml_attribute v = a.attribute("value");
        // A type that matches none of the names below, "null" among them, leaves the value as a
        // default Variant, and setAttribute then decides whether the container takes it.
        utils::Variant value;
        if (type == "bool")
            value = v.as_bool();
        else if (type == "int")
            value = v.as_int();
        else if (type == "uint")
            value = v.as_uint();
        else if (type == "double")
            value = v.as_double();
        else if (type == "string")
            value = std::string(v.value());
        // Just the upper end is brought down here. Infinities, NaN and values below the range pass
        // on unchanged to setAttribute, whose refusal ends the load. An id without a maximum skips
        // the whole step.
        if (const std::optional<double> max = AttributeContainer::maximum(id);
            max && value.isNumeric() && std::isfinite(value.getDouble()) &&
            value.getDouble() > *max) {
            // The replacement keeps the value's own type, so that an attribute stored as uint does
            // not turn into a double. With a maximum of 100, a uint of 250 becomes the uint 100
            // and adds one to the count.
            value = value.type() == utils::Variant::Type::Double ? utils::Variant(*max)
                    : value.type() == utils::Variant::Type::UInt ? utils::Variant(unsigned(*max))
                                                                 : utils::Variant(int(*max));
            ++clamped;
        }
        if (!container.setAttribute(id, value))
            KV_THROW("The score file holds an invalid attribute");
    }
}

// Writes the counts separated by single spaces, the form splitCounts reads: 4, 3 and 4 become "4 3
// 4", and an empty list becomes an empty text.
std::string joinCounts(const QList<int>& counts)
{
    std::string text;
    for (int c : counts)
        text += (text.empty() ? "" : " ") + std::to_string(c);
    return text;
}

// Bar counts per system; a count past the bars a score holds is brought down to them, and
// counts past as many systems are dropped, each counted in `clamped`.
QList<int> splitCounts(const char* text, int& clamped)
{
    QList<int> counts;
    std::istringstream in(text);
    // The loop ends at the end of the text or at the first piece that is not an int, and keeps
    // what came before: "4 3 x 5" yields 4 and 3. An empty text yields no counts.
    for (int c; in >> c;) {
        if (counts.size() == ScoreModel::MaxBars) {
            ++clamped;
            break;
        }
        // Just the upper end is handled here; whether the resulting list is acceptable is decided
        // by the model's setter, whose refusal the callers turn into an error.
        if (c > ScoreModel::MaxBars) {
            c = ScoreModel::MaxBars;
            ++clamped;
        }
        counts.append(c);
    }
    return counts;
}

// Writes the automations as children of the given node. The same function serves the master track
// and the ordinary tracks.
void writeAutomations(pugi::xml_node parent, const AutomationContainer& automations)
{
    for (Automation* a : automations.automations(0, 1 << 30)) {
        pugi::xml_node n = parent.append_child("automation");
        // The defaults handed over for type, bar, position and value are far from ordinary values,
        // so that a type, bar or position of 0 is stored explicitly. The later fields use the
        // defaults that readAutomations falls back on.
        put(n, "type", a->type(), -1);
        put(n, "bar", a->index(), -1);
        put(n, "position", a->position(), -1.0);
        put(n, "value", a->value(), -1e300);
        put(n, "text", a->text());
        put(n, "linear", a->isLinear(), false);
        put(n, "visible", a->isVisible(), true);
        put(n, "unit", a->unit(), int(Automation::QuarterUnit));
    }
}

// Gate for types read from a file. An automation type added to the model must be listed here as
// well, or files that use it are written but refused on reading.
bool isAutomationType(int type)
{
    switch (type) {
    case Automation::MasterVolume:
    case Automation::MasterPan:
    case Automation::TrackPan:
    case Automation::TrackVolume:
    case Automation::Tempo:
        return true;
    default:
        return false;
    }
}

// Automations of a kind this version does not know, or past the score's `bars`, are refused. A
// tempo outside what is printed and played (MinTempo to MaxTempo) is brought into range and
// counted in clampedTempos.
void readAutomations(const pugi::xml_node& parent, AutomationContainer& automations, int bars,
                     int& clampedTempos)
{
    for (pugi::xml_node n : parent.children("automation")) {
        const int type = get(n, "type", 0);
        const int bar = get(n, "bar", 0);
        double value = get(n, "value", 0.0);
        // Just the tempo is clamped; volumes and pans go to setAutomation as they are stored.
        if (type == Automation::Tempo) {
            const double played =
                std::clamp(value, ScoreSerializer::MinTempo, ScoreSerializer::MaxTempo);
            // A tempo equal to either limit is left as it is and not counted. One above MaxTempo
            // becomes MaxTempo and adds one to the count.
            if (played != value)
                ++clampedTempos;
            value = played;
        }
        // Type and bar are tested before setAutomation is called, so a refused automation never
        // enters the container. A failed test and a refusal by the container both give null and
        // end in the same error. In a score without bars, even bar 0 is refused.
        Automation* a = isAutomationType(type) && bar < bars
                            ? automations.setAutomation(type, bar, get(n, "position", 0.0), value)
                            : nullptr;
        if (!a)
            KV_THROW("The score file holds an invalid automation");
        a->setText(get(n, "text", std::string()));
        a->setLinear(get(n, "linear", false));
        a->setVisible(get(n, "visible", true));
        a->setUnit(get(n, "unit", int(Automation::QuarterUnit)));
    }
}

// Writes one master bar into a node made by the caller. The bar's number is not stored: the order
// of the bar elements is what places them on reading.
void writeMasterBar(pugi::xml_node n, const MasterBar& mb)
{
    const TimeSignature& ts = mb.timeSignature();
    // The signature is stored as text such as "6/8", which parseFraction takes apart again.
    put(n, "time", std::to_string(ts.numerator()) + "/" + std::to_string(ts.denominator()));
    put(n, "symbol", int(ts.symbol()), 0);
    put(n, "key", mb.keySignature().getNbAccidentals(), 0);
    put(n, "minor", mb.keySignature().isMinor(), false);
    put(n, "free", mb.hasFreeTime(), false);
    put(n, "repeat-start", mb.hasRepeatStart(), false);
    put(n, "repeat-count", mb.repeatCount(), 0);
    put(n, "double-bar", mb.hasDoubleBar(), false);
    put(n, "endings", int(mb.alternateEndingMask()), 0);
    put(n, "triplet-feel", mb.tripletFeel(), 0);
    put(n, "directions", int(mb.directions()), 0);
    // A bar without a section gets no section element, and readMasterBar sets a section just when
    // it finds one.
    if (const BarSection* s = mb.section()) {
        pugi::xml_node section = n.append_child("section");
        section.append_attribute("letter") = s->letter.c_str();
        section.append_attribute("text") = s->text.c_str();
    }
    for (const MasterBar::FermataInfo& f : mb.fermatas()) {
        pugi::xml_node fermata = n.append_child("fermata");
        put(fermata, "type", f.type, -1);
        put(fermata, "position", f.position);
        put(fermata, "below", f.below, false);
    }
    writeAttributes(n, mb);
}

// Fills the master bar at the given index, which must exist already: read() inserts the bars
// before it calls this.
void readMasterBar(const pugi::xml_node& n, MasterTrack& master, int index, int& clamped)
{
    MasterBar& mb = *master.masterBar(index);
    int num = 4, den = 4;
    // A missing signature reads as 4/4. Text that is not a fraction and a fraction that is no
    // valid signature end in the same error, with the bar counted from 1 in the message.
    if (!parseFraction(get(n, "time", std::string("4/4")), num, den) ||
        !TimeSignature::isValid(num, den))
        KV_THROW("The score file holds an invalid time signature in bar " +
                 std::to_string(index + 1));
    // A symbol outside 0 to 2 reads as 0 instead of failing, since the time itself is still
    // usable. The range test must come before the cast to the enumeration.
    const int symbol = get(n, "symbol", 0);
    // The first two arguments are a range of bars; giving the index twice limits the change to
    // this one bar.
    master.setTimeSignature(
        index, index,
        TimeSignature(num, den, TimeSignature::Symbol(symbol >= 0 && symbol <= 2 ? symbol : 0)));
    master.setKeySignature(index, index, KeySignature(get(n, "key", 0), get(n, "minor", false)));
    mb.setFreeTime(get(n, "free", false));
    mb.setRepeatStart(get(n, "repeat-start", false));
    mb.setRepeatCount(get(n, "repeat-count", 0));
    mb.setDoubleBar(get(n, "double-bar", false));
    // Only the lowest eight bits are kept, one per ending, so a stored 259 (256 + 3) reads as 3,
    // the first and second endings.
    mb.setAlternateEndingMask(unsigned(get(n, "endings", 0)) & 0xff);
    mb.setTripletFeel(get(n, "triplet-feel", 0));
    const unsigned directions = unsigned(get(n, "directions", 0));
    // Bit d of the stored number stands for Direction(d): a value of 5 sets directions 0 and 2.
    // Bits from Direction::Count upwards are ignored. The bit positions follow the enumeration, so
    // reordering it would change what existing files mean.
    for (int d = 0; d < int(Direction::Count); ++d) {
        if (directions & (1u << d))
            mb.setDirection(Direction(d), true);
    }
    if (pugi::xml_node s = n.child("section"))
        mb.setSection({s.attribute("letter").value(), s.attribute("text").value()});
    for (pugi::xml_node f : n.children("fermata"))
        mb.addFermata(
            {get(f, "type", 0), get(f, "position", utils::rational()), get(f, "below", false)});
    readAttributes(n, mb, clamped);
}

// Writes one note. The defaults named here match those in readNote, except where a value outside
// the ordinary range is given to have the field stored explicitly.
void writeNote(pugi::xml_node n, const Note& note)
{
    // The string attribute decides how readNote rebuilds the note: present, the note is placed by
    // string and fret; absent, by pitch. A string of -1 must therefore stay the default that is
    // left out.
    put(n, "string", note.string(), -1);
    if (note.string() >= 0)
        put(n, "fret", note.fret(), -1);
    else
        put(n, "pitch", note.pitch(), -2);
    put(n, "dead", note.isDead(), false);
    put(n, "hidden", note.isHidden(), false);
    put(n, "dots-hidden", note.areDotsHidden(), false);
    put(n, "head", note.headShape(), 0);
    put(n, "head-fill", note.headFill(), int(Note::FillByValue));
    put(n, "anti-accent", note.antiAccent(), 0);
    put(n, "accents", note.accentFlags(), 0);
    put(n, "articulation-side", note.articulationPlacement(), int(Note::UsualSide));
    put(n, "ornament-side", note.ornamentPlacement(), int(Note::UsualSide));
    put(n, "technical-side", note.technicalPlacement(), int(Note::UsualSide));
    put(n, "tie", note.isTieDestination(), false);
    put(n, "let-ring", note.hasLetRing(), false);
    put(n, "palm-mute", note.hasPalmMute(), false);
    put(n, "left-finger", note.leftHandFingering(), 0);
    put(n, "right-finger", note.rightHandFingering(), 0);
    put(n, "ornament", note.ornament(), 0);
    put(n, "vibrato", note.vibrato(), 0);
    put(n, "trill-fret", note.trillFret(), -1);
    put(n, "slides", note.slideFlags(), 0);
    put(n, "glide", note.glide(), 0);
    put(n, "tapped", note.isTapped(), false);
    put(n, "left-tapped", note.isLeftHandTapped(), false);
    put(n, "show-string", note.showStringNumber(), false);
    put(n, "written-string", note.writtenString(), 0);
    put(n, "hopo", note.isHopoOrigin(), false);
    // A step of -1 means that the note has no stored spelling, and its accidental would then say
    // nothing, so it is written just along with a step.
    put(n, "spelled-step", note.spelling().step, -1);
    if (note.spelling().step >= 0)
        put(n, "spelled-accidental", note.spelling().accidental, -1);
    put(n, "accidental-shown", note.spelling().shown, false);
    put(n, "spelled-beyond", note.spelling().beyond, 0);
    put(n, "unpitched-line", note.unpitchedLine(), Note::NoLine);
    // The bend element exists just for bent notes, and its presence is what makes readNote set a
    // bend. The default of -1000 lets an origin, middle or destination of 0 be stored.
    if (note.isBended()) {
        const Note::Bend& b = note.bend();
        pugi::xml_node bend = n.append_child("bend");
        put(bend, "type", b.type, -1);
        put(bend, "origin", b.origin, -1000);
        put(bend, "middle", b.middle, -1000);
        put(bend, "destination", b.destination, -1000);
        put(bend, "stopper", b.stopper, false);
    }
    // One element per further fingering, in the note's order, so that they are added back in the
    // same order.
    for (const Note::FurtherFingering& f : note.furtherFingerings()) {
        pugi::xml_node x = n.append_child("fingering");
        put(x, "finger", f.finger, 0);
        put(x, "right", f.rightHand, false);
        put(x, "side", f.placement, int(Note::UsualSide));
        put(x, "joint", f.joint, int(Note::FurtherFingering::Stacked));
    }
    if (note.isHarmonic()) {
        pugi::xml_node h = n.append_child("harmonic");
        put(h, "type", note.harmonic().type, -2);
        put(h, "fret", double(note.harmonic().fret), -1.0);
    }
}

// Bend and whammy bar amounts past two octaves either way are brought to two octaves and counted
// in `clamped`.
int boundedBend(int amount, int& clamped)
{
    // The limits themselves are allowed: an amount equal to MaxBendAmount is not counted, while
    // one above it returns MaxBendAmount and adds one.
    const int bounded = std::clamp(amount, -Note::MaxBendAmount, Note::MaxBendAmount);
    clamped += int(bounded != amount);
    return bounded;
}

float boundedWhammy(double amount, int& clamped)
{
    // The clamp works on the double before the cast to float. A stored 1e300 has no float
    // counterpart, and converting it first would be undefined.
    const double bounded =
        std::clamp(amount, double(-Beat::MaxWhammyAmount), double(Beat::MaxWhammyAmount));
    clamped += int(bounded != amount);
    return float(bounded);
}

// Adds one note to the beat and fills it. The note is created first, through the beat, and the
// remaining fields are then set on the note the beat returned.
void readNote(const pugi::xml_node& n, Beat& beat, int& bends)
{
    // A chord may hold one pitch on two steps or strings.
    const int pitch = get(n, "pitch", -1);
    // The presence of the string attribute picks the way the note is placed, so a file that gives
    // both string and pitch goes by string and fret. A missing string number or fret value reads
    // as 0.
    Note* note = n.attribute("string")
                     ? beat.addStringedNote(get(n, "string", 0), get(n, "fret", 0))
                     : beat.addPitchedNote(pitch);
    // Reached when the beat refused the pitch, for instance because it is there already; the note
    // is then tried as a unison. A refused string and fret get no second try and fall through to
    // the error.
    if (!note && !n.attribute("string"))
        note = beat.addUnisonNote(pitch);
    if (!note)
        KV_THROW("The score file holds a note that does not fit its track");
    note->setDead(get(n, "dead", false));
    note->setHidden(get(n, "hidden", false));
    note->setDotsHidden(get(n, "dots-hidden", false));
    // A head shape this version does not know reads as the kit's head.
    note->setHeadShape(get(n, "head", 0));
    // Older files, and a fill this version does not know, fill heads by their note value.
    note->setHeadFill(get(n, "head-fill", int(Note::FillByValue)));
    note->setAntiAccent(get(n, "anti-accent", 0));
    note->setAccentFlags(get(n, "accents", 0));
    // Older files and a side this version does not know keep the usual side.
    note->setArticulationPlacement(get(n, "articulation-side", int(Note::UsualSide)));
    note->setOrnamentPlacement(get(n, "ornament-side", int(Note::UsualSide)));
    note->setTechnicalPlacement(get(n, "technical-side", int(Note::UsualSide)));
    note->setTieDestination(get(n, "tie", false));
    note->setLetRing(get(n, "let-ring", false));
    note->setPalmMute(get(n, "palm-mute", false));
    note->setLeftHandFingering(get(n, "left-finger", 0));
    note->setRightHandFingering(get(n, "right-finger", 0));
    note->setOrnament(get(n, "ornament", 0));
    note->setVibrato(get(n, "vibrato", 0));
    note->setTrillFret(get(n, "trill-fret", -1));
    note->setSlideFlags(get(n, "slides", 0));
    note->setGlide(get(n, "glide", 0));
    note->setTapped(get(n, "tapped", false));
    note->setLeftHandTapped(get(n, "left-tapped", false));
    note->setShowStringNumber(get(n, "show-string", false));
    note->setWrittenString(get(n, "written-string", 0));
    note->setHopoOrigin(get(n, "hopo", false));
    // Files without a spelling spell their notes by the key.
    note->setSpelling({get(n, "spelled-step", -1), get(n, "spelled-accidental", int(Natural)),
                       get(n, "accidental-shown", false), get(n, "spelled-beyond", 0)});
    note->setUnpitchedLine(get(n, "unpitched-line", Note::NoLine));
    // A fingering this version cannot hold is left out.
    for (pugi::xml_node f : n.children("fingering"))
        note->addFurtherFingering({get(f, "finger", 0), get(f, "right", false),
                                   get(f, "side", int(Note::UsualSide)),
                                   get(f, "joint", int(Note::FurtherFingering::Stacked))});
    // The three amounts are bounded one by one, so a single note can add up to three to the count.
    // A missing amount reads as 0, which lies within the limits.
    if (pugi::xml_node b = n.child("bend"))
        note->setBend({get(b, "type", 0), boundedBend(get(b, "origin", 0), bends),
                       boundedBend(get(b, "middle", 0), bends),
                       boundedBend(get(b, "destination", 0), bends), get(b, "stopper", false)});
    if (pugi::xml_node h = n.child("harmonic"))
        // Brought near the frets' range first: a double past a float's has no float. A fret
        // beyond the frets is refused by the note.
        note->setHarmonic(
            {get(h, "type", -1), float(std::clamp(get(h, "fret", 0.0), -1.0, 100.0))});
}

// The sides of the slurs starting on a beat, outermost first: "a" above, "b" below, "-" the
// notes' own side; empty when every slur takes the notes' side.
constexpr char SlurSideLetters[] = {'-', 'a', 'b'};

std::string slurSides(const Beat& beat)
{
    std::string sides;
    // The placement is used as the index into the letters, so their order has to follow the values
    // of SlurAuto, SlurAbove and SlurBelow. Three slurs with automatic, above and automatic sides
    // give "-a-"; if the sides are automatic throughout, the result is the empty text.
    for (int i = 0; i < beat.slurStarts(); ++i)
        sides += SlurSideLetters[beat.slurPlacement(i)];
    return sides.find_first_not_of('-') == std::string::npos ? std::string() : sides;
}

bool readSlurSides(const std::string& sides, Beat& beat)
{
    // The slur starts must be set on the beat before this is called, since they bound how many
    // letters are allowed. A text shorter than the count, such as the empty one, leaves the
    // remaining slurs as they are.
    if (int(sides.size()) > beat.slurStarts())
        return false;
    for (size_t i = 0; i < sides.size(); ++i) {
        // The letter's place in the table is the placement: 'a' is found at 1 and 'b' at 2. An
        // unknown letter gives the end of the table and fails.
        const char* letter =
            std::find(std::begin(SlurSideLetters), std::end(SlurSideLetters), sides[i]);
        if (letter == std::end(SlurSideLetters) ||
            !beat.setSlurPlacement(int(i), int(letter - std::begin(SlurSideLetters))))
            return false;
    }
    return true;
}

// Writes a beat with its own fields first and its lyrics, whammy bar, slurs to other voices,
// attributes and notes as child elements. readBeat looks the children up by name, so their order
// matters just among children of one name.
void writeBeat(pugi::xml_node n, const Beat& beat)
{
    const RhythmValue& r = beat.rhythm();
    put(n, "value", r.getNoteValue(), -1);
    put(n, "dots", r.getAugmentationDot(), 0);
    // The ratio is stored in its packed form, with the first number in the low byte and the second
    // above it. A 0 stands for no tuplet.
    put(n, "tuplet", int(r.getPrimaryTupletRatio()), 0);
    put(n, "tuplet2", int(r.getSecondaryTupletRatio()), 0);
    put(n, "actual-length", beat.actualLength());
    put(n, "grace", beat.graceType(), 0);
    put(n, "slashed", beat.isSlashed(), false);
    put(n, "slash-no-stem", beat.isStemlessSlash(), false);
    put(n, "legato", beat.hasLegato(), false);
    put(n, "slur-starts", beat.slurStarts(), 0);
    put(n, "slur-ends", beat.slurEnds(), 0);
    put(n, "slur-sides", slurSides(beat));
    put(n, "ottava", beat.ottavia(), 0);
    put(n, "tremolo", beat.tremolo());
    put(n, "arpeggio", beat.arpeggio(), 0);
    put(n, "text", beat.freeText());
    put(n, "timer", beat.timer(), -1);
    put(n, "variation", beat.variation(), -1);
    put(n, "chord", beat.chord());
    put(n, "wah", beat.wahWah(), 0);
    put(n, "fade", beat.fadding(), 0);
    put(n, "dynamic", beat.dynamic(), 0);
    // The mark is stored by name and not by number, so reordering the enumeration does not change
    // existing files; renaming a mark does.
    put(n, "dynamic-mark", std::string(Beat::dynamicMarkName(beat.dynamicMark())));
    put(n, "dynamic-text", beat.dynamicText());
    put(n, "dynamic-written", beat.isDynamicWritten(), false);
    put(n, "hairpin", beat.hairpin(), 0);
    put(n, "dynamic-side", beat.dynamicPlacement(), int(Note::UsualSide));
    put(n, "hairpin-side", beat.hairpinPlacement(), int(Note::UsualSide));
    put(n, "text-side", beat.textPlacement(), int(Note::UsualSide));
    put(n, "bank", beat.bank());
    put(n, "pick-stroke", beat.pickStroke(), 0);
    put(n, "rasgueado", beat.hasRasgueado(), false);
    put(n, "trem-vibrato", beat.vibratoWTremBar(), 0);
    put(n, "brush", beat.brushDirection(), 0);
    put(n, "barre-fret", beat.barreFret(), 0);
    put(n, "barre-string", beat.barreString(), 0);
    put(n, "slap", beat.isSlapped(), false);
    put(n, "pop", beat.isPopped(), false);
    put(n, "pickup", beat.pickupPosition(), -1);
    // Empty lines are skipped, which is why each element carries its line number, counted from 0.
    for (int line = 0; line < Beat::LyricsLines; ++line) {
        if (!beat.lyrics(line).empty()) {
            pugi::xml_node l = n.append_child("lyric");
            l.append_attribute("line") = line;
            l.append_attribute("text") = beat.lyrics(line).c_str();
        }
    }
    // The element's presence is what tells readBeat that there is a whammy bar. The far-off
    // defaults let amounts of 0 be stored.
    if (beat.hasWhammyBar()) {
        const Beat::WhammyBar& w = beat.whammyBar();
        pugi::xml_node wb = n.append_child("whammy");
        put(wb, "type", w.type, -1);
        put(wb, "extend", w.extend, false);
        put(wb, "origin", double(w.origin), -1e30);
        put(wb, "middle", double(w.middle), -1e30);
        put(wb, "destination", double(w.destination), -1e30);
    }
    for (const Beat::VoiceSlur& slur : beat.voiceSlurs()) {
        pugi::xml_node v = n.append_child("voice-slur");
        v.append_attribute("voice") = slur.voice;
        put(v, "bars", slur.bars, 0);
        put(v, "offset", slur.offset);
        // An automatic side is left out, and readBeat takes a missing side as "-", the letter of
        // the automatic one.
        if (slur.placement != Beat::SlurAuto)
            put(v, "side", std::string(1, SlurSideLetters[slur.placement]));
    }
    writeAttributes(n, beat);
    for (Note* note : beat.notes())
        writeNote(n.append_child("note"), *note);
}

// What the reader brought into range: stored layout values, bend and whammy bar amounts, and
// tempos.
struct Clamped
{
    // Added to by readAttributes, by splitCounts and by the check of bars per system in read().
    // One object goes through the whole load, so each total covers the master track and the tracks
    // together.
    int layout = 0;
    // Counts amounts and not notes: one bend or whammy bar can add up to three.
    int bends = 0;
    int tempos = 0;
};

// Appends a beat to the voice and fills it, ending with its notes. The rhythm is checked before
// the beat is made; later failures throw with the beat already in the voice, and the load as a
// whole fails.
void readBeat(const pugi::xml_node& n, Voice& voice, Clamped& clamped)
{
    RhythmValue r;
    const int t1 = get(n, "tuplet", 0), t2 = get(n, "tuplet2", 0);
    // The packed ratios are taken apart here: 1029 gives 1029 & 0xff = 5 and 1029 >> 8 = 4, so 5
    // to 4. A ratio of 0 skips the setter, as there is no tuplet to set. A missing note value
    // reads as 0, which setNoteValue has to accept like any other.
    if (!r.setNoteValue(get(n, "value", 0)) || !r.setAugmentationDot(get(n, "dots", 0)) ||
        (t1 && !r.setPrimaryTuplet(t1 & 0xff, t1 >> 8)) ||
        (t2 && !r.setSecondaryTuplet(t2 & 0xff, t2 >> 8)))
        KV_THROW("The score file holds an invalid rhythm");
    // Tested before the append, so the 4096th beat is still taken and the next one is refused.
    if (voice.beatCount() >= 4096)
        KV_THROW("The score file holds too many beats in one bar");
    // The voice hands back the beat it has just added, and the fields below are set on that beat.
    Beat& beat = *voice.appendBeat(r);
    const utils::rational actual = get(n, "actual-length", utils::rational());
    if (!beat.setActualLength(actual))
        KV_THROW("The score file holds an invalid beat length");
    beat.setGraceType(get(n, "grace", 0));
    beat.setSlashed(get(n, "slashed", false));
    beat.setStemlessSlash(get(n, "slash-no-stem", false));
    beat.setLegato(get(n, "legato", false));
    // The counts must be in place before the sides are read, because readSlurSides measures its
    // text against the slur starts.
    if (!beat.setSlurStarts(get(n, "slur-starts", 0)) || !beat.setSlurEnds(get(n, "slur-ends", 0)))
        KV_THROW("The score file holds an invalid slur count");
    if (!readSlurSides(get(n, "slur-sides", std::string()), beat))
        KV_THROW("The score file holds an invalid slur side");
    beat.setOttavia(get(n, "ottava", 0));
    beat.setTremolo(get(n, "tremolo", utils::rational()));
    beat.setArpeggio(get(n, "arpeggio", 0));
    beat.setFreeText(get(n, "text", std::string()));
    beat.setTimer(get(n, "timer", -1));
    beat.setVariation(get(n, "variation", -1));
    beat.setChord(get(n, "chord", std::string()));
    beat.setWahWah(get(n, "wah", 0));
    beat.setFadding(get(n, "fade", 0));
    beat.setDynamic(get(n, "dynamic", 0));
    beat.setDynamicMark(Beat::dynamicMarkFromName(get(n, "dynamic-mark", std::string())));
    beat.setDynamicText(get(n, "dynamic-text", std::string()));
    beat.setDynamicWritten(get(n, "dynamic-written", false));
    beat.setHairpin(get(n, "hairpin", 0));
    // Older files and a side this version does not know keep the usual side.
    beat.setDynamicPlacement(get(n, "dynamic-side", int(Note::UsualSide)));
    beat.setHairpinPlacement(get(n, "hairpin-side", int(Note::UsualSide)));
    beat.setTextPlacement(get(n, "text-side", int(Note::UsualSide)));
    beat.setBank(get(n, "bank", std::string()));
    beat.setPickStroke(get(n, "pick-stroke", 0));
    beat.setRasgueado(get(n, "rasgueado", false));
    beat.setVibratoWTremBar(get(n, "trem-vibrato", 0));
    beat.setBrushDirection(get(n, "brush", 0));
    beat.setBarre(get(n, "barre-fret", 0), get(n, "barre-string", 0));
    beat.setSlapped(get(n, "slap", false));
    beat.setPopped(get(n, "pop", false));
    beat.setPickupPosition(get(n, "pickup", -1));
    for (pugi::xml_node l : n.children("lyric"))
        beat.setLyrics(get(l, "line", 0), get(l, "text", std::string()));
    // Whammy bar amounts are added to the same count as bends, so both appear in one warning.
    if (pugi::xml_node w = n.child("whammy"))
        beat.setWhammyBar({get(w, "type", 0), get(w, "extend", false),
                           boundedWhammy(get(w, "origin", 0.0), clamped.bends),
                           boundedWhammy(get(w, "middle", 0.0), clamped.bends),
                           boundedWhammy(get(w, "destination", 0.0), clamped.bends)});
    for (pugi::xml_node v : n.children("voice-slur")) {
        Beat::VoiceSlur slur;
        // A missing voice becomes -1 and is passed to addVoiceSlur with the rest, whose refusal
        // ends the load.
        slur.voice = get(v, "voice", -1);
        slur.bars = get(v, "bars", 0);
        slur.offset = get(v, "offset", utils::rational());
        const std::string side = get(v, "side", std::string("-"));
        // Just a text of exactly one character is looked up. An empty or longer one is treated
        // like an unknown letter.
        const char* letter = side.size() == 1 ? std::find(std::begin(SlurSideLetters),
                                                          std::end(SlurSideLetters), side[0])
                                              : std::end(SlurSideLetters);
        // Without a match this would be 3, one past the last placement. The test that follows
        // checks the letter first, so such a slur is not handed to the beat.
        slur.placement = int(letter - std::begin(SlurSideLetters));
        if (letter == std::end(SlurSideLetters) || !beat.addVoiceSlur(slur))
            KV_THROW("The score file holds an invalid slur to another voice");
    }
    readAttributes(n, beat, clamped.layout);
    int notes = 0;
    for (pugi::xml_node note : n.children("note")) {
        // The counter goes up before the test, so 64 notes are accepted and the 65th is refused
        // before it is built.
        if (++notes > 64)
            KV_THROW("The score file holds too many notes in one beat");
        readNote(note, beat, clamped.bends);
    }
}

// Writes the track's settings, its automations, diagrams and chord names, and then the bars of
// each staff. Bars that hold nothing beyond what a new bar has are left out, so a mostly silent
// track stays small.
void writeTrack(pugi::xml_node n, const Track& track)
{
    put(n, "instrument", track.instrument()->id());
    put(n, "name", track.name());
    put(n, "short-name", track.shortName());
    const auto& c = track.color();
    // Packs the three channels into one number, red highest: 128, 128 and 128 become 0x808080,
    // which is stored in decimal as 8421504. readTrack shifts them apart again.
    put(n, "color", int(c[0]) << 16 | int(c[1]) << 8 | int(c[2]), -1);
    // A track without strings gets no tuning element, and readTrack then leaves the tuning alone.
    if (track.isStringed()) {
        std::string pitches;
        for (int p : track.tuning().pitches())
            pitches += (pitches.empty() ? "" : " ") + std::to_string(p);
        pugi::xml_node tuning = n.append_child("tuning");
        tuning.append_attribute("pitches") = pitches.c_str();
        put(tuning, "name", track.tuning().name());
        put(tuning, "flat", track.tuning().isFlat(), false);
    }
    put(n, "capo", track.capoFret(), 0);
    put(n, "partial-capo", track.partialCapoFret(), 0);
    put(n, "partial-capo-strings", int(track.partialCapoStringFlags()), 0);
    put(n, "playback", track.playbackState(), 0);
    put(n, "let-ring", track.hasLetRingThroughout(), false);
    put(n, "bank", track.bankId());
    put(n, "sounding-text", track.standardNotationSounding().text);
    put(n, "sounding", track.standardNotationSounding().semitones, 0);
    put(n, "notation", track.hasStandardNotation(), true);
    put(n, "name-hidden", track.isNameHidden(), false);
    put(n, "tablature", track.hasTablature(), true);
    put(n, "slash", track.hasSlash(), false);
    put(n, "staves", track.staffCount(), 1);
    put(n, "systems", joinCounts(track.systemsLayout()));
    writeAutomations(n, track.automations());
    for (const chord::DiagramEntry& e : track.diagramCollection().items()) {
        pugi::xml_node d = n.append_child("diagram");
        d.append_attribute("name") = e.name.c_str();
        put(d, "strings", e.diagram.stringCount(), -1);
        put(d, "base", e.diagram.baseFret(), 0);
        put(d, "span", e.diagram.spanLimit(), -1);
        std::string frets;
        // Frets are listed in string order, separated by spaces. The reader assigns them by
        // position, so each string has to have its number, including one that is not played.
        for (int s = 0; s < e.diagram.stringCount(); ++s)
            frets += (s ? " " : "") + std::to_string(e.diagram.fret(s));
        d.append_attribute("frets") = frets.c_str();
        if (e.diagram.fingering()) {
            for (const auto& p : e.diagram.fingering()->positions()) {
                pugi::xml_node f = d.append_child("finger");
                f.append_attribute("row") = p.fret;
                f.append_attribute("string") = p.string;
                f.append_attribute("finger") = p.finger;
            }
        }
    }
    // Just the chord's name is stored, which is also what addChord is given on reading.
    for (const chord::ChordEntry& e : track.chordCollection().items())
        n.append_child("chord").append_attribute("name") = e.name.c_str();
    for (int staff = 0; staff < track.staffCount(); ++staff) {
        for (int b = 0; b < track.barCount(); ++b) {
            const Bar* bar = track.bar(b, staff);
            // A bar may be skipped just when each thing stored for it below has the value a new
            // bar starts with. A field added to the bar element must be added to this test too, or
            // bars where nothing else is set would lose it.
            if (bar->isEmpty() && bar->clef() == track.instrument()->defaultClef() &&
                bar->ottavia() == 0 && bar->simileMark() == 0 && bar->attributes().empty() &&
                !bar->writtenKey() && bar->lineCount() == 5 && bar->clefChanges().empty())
                continue;
            pugi::xml_node bn = n.append_child("bar");
            bn.append_attribute("index") = b;
            put(bn, "staff", staff, 0);
            // Written without a default, because the reader falls back on the treble clef, whereas
            // the test above compares with the instrument's own default clef. Leaving it out would
            // turn a bass clef into a treble one.
            bn.append_attribute("clef") = bar->clef();
            put(bn, "ottava", bar->ottavia(), 0);
            put(bn, "simile", bar->simileMark(), 0);
            // The key is stored just when the bar writes its own. Its presence is the signal for
            // the reader, so a key with 0 accidentals is still written.
            if (const std::optional<KeySignature>& key = bar->writtenKey()) {
                bn.append_attribute("key") = key->getNbAccidentals();
                put(bn, "minor", key->isMinor(), false);
            }
            put(bn, "lines", bar->lineCount(), 5);
            for (const Bar::ClefChange& c : bar->clefChanges()) {
                pugi::xml_node cn = bn.append_child("clef-change");
                put(cn, "offset", c.offset);
                cn.append_attribute("clef") = c.clef;
            }
            writeAttributes(bn, *bar);
            // Empty voices are left out, and the index tells the reader which voice the beats
            // belong to.
            for (int v = 0; v < Bar::VoiceCount; ++v) {
                const Voice* voice = bar->voice(v);
                if (voice->isEmpty())
                    continue;
                pugi::xml_node vn = bn.append_child("voice");
                vn.append_attribute("index") = v;
                for (Beat* beat : voice->beats())
                    writeBeat(vn.append_child("beat"), *beat);
            }
        }
    }
}

// Adds one track and fills it in an order that later steps rely on: the tuning before the notes,
// the staff count before the bars, and the budget's charges before the beats are built. The
// score's bars must have been inserted already.
void readTrack(const pugi::xml_node& n, Score& score, LayoutBudget& budget, Clamped& clamped)
{
    const std::string id = get(n, "instrument", std::string());
    Track* track = score.addTrack(id, get(n, "name", std::string()));
    if (!track)
        KV_THROW("The score file names an unknown instrument \"" + quotedDetail(id) + "\"");
    track->setShortName(get(n, "short-name", std::string()));
    const int color = get(n, "color", 0x808080);
    // Each cast keeps the lowest eight bits: from 0x123456 the shifts give 0x12, 0x34 and 0x56. A
    // missing colour reads as mid grey.
    track->setColor(std::uint8_t(color >> 16), std::uint8_t(color >> 8), std::uint8_t(color));
    if (pugi::xml_node t = n.child("tuning")) {
        std::vector<int> pitches;
        std::istringstream in(t.attribute("pitches").value());
        // The <= lets one pitch more than MaxStrings into the list and then stops. An overlong
        // tuning thus reaches isValid as too long instead of being cut to a length that would
        // pass, while the list stays small however long the text is.
        for (int p; in >> p && pitches.size() <= GuitarTuning::MaxStrings;)
            pitches.push_back(p);
        if (!GuitarTuning::isValid(pitches) ||
            !track->setTuning(
                GuitarTuning(pitches, get(t, "name", std::string()), get(t, "flat", false))))
            KV_THROW("The score file holds an invalid tuning");
    }
    track->setCapoFret(get(n, "capo", 0));
    track->setPartialCapo(get(n, "partial-capo", 0), unsigned(get(n, "partial-capo-strings", 0)));
    track->setPlaybackState(get(n, "playback", 0));
    track->setLetRingThroughout(get(n, "let-ring", false));
    track->setBankId(get(n, "bank", std::string()));
    track->setStandardNotationSounding(
        {get(n, "sounding-text", std::string()), get(n, "sounding", 0)});
    track->setStandardNotation(get(n, "notation", true));
    track->setNameHidden(get(n, "name-hidden", false));
    track->setTablature(get(n, "tablature", true));
    track->setSlash(get(n, "slash", false));
    // The staff count has to be set before the budget is charged for the track's bars and before
    // bar elements ask for a staff.
    if (!track->setStaffCount(get(n, "staves", 1)))
        KV_THROW("The score file holds an invalid staff count");
    // The budget is shared by the tracks of the score, so this charge adds to what earlier tracks
    // have used.
    budget.chargeBars(*track);
    // The counts that are too large have been brought down and counted by splitCounts; what the
    // track still refuses is an error.
    if (!track->setSystemsLayout(splitCounts(n.attribute("systems").value(), clamped.layout)))
        KV_THROW("The score file holds an invalid systems layout");
    readAutomations(n, track->automations(), score.barCount(), clamped.tempos);
    for (pugi::xml_node d : n.children("diagram")) {
        // Missing fields describe a diagram of six strings, base fret 0 and a span of four frets.
        chord::Diagram diagram(get(d, "strings", 6), get(d, "base", 0), get(d, "span", 4));
        std::istringstream in(d.attribute("frets").value());
        int s = 0;
        // Stops at whichever ends first, the text or the strings. Surplus numbers are ignored, and
        // strings without a number keep the value the new diagram gave them.
        for (int f; in >> f && s < diagram.stringCount(); ++s)
            diagram.setFret(s, f);
        // A finger off the diagram's grid is left out, and a finger number past any hand reads as
        // none.
        chord::Fingering fingering;
        for (pugi::xml_node f : d.children("finger")) {
            // The defaults of 0 for the row and -1 for the string fail the test below, so a finger
            // that lacks either one is skipped. Rows count from 1 up to the span, strings from 0.
            const int row = get(f, "row", 0);
            const int string = get(f, "string", -1);
            if (row < 1 || row > diagram.spanLimit() || string < 0 ||
                string >= diagram.stringCount())
                continue;
            const int finger = get(f, "finger", -1);
            fingering.addPosition(
                {unsigned(row), unsigned(string), finger >= -1 && finger <= 9 ? finger : -1});
        }
        // A diagram whose fingers were absent or skipped is left without a fingering, so
        // writeTrack stores no finger elements for it.
        if (!fingering.isEmpty())
            diagram.setFingering(fingering);
        track->setDiagram(d.attribute("name").value(), diagram);
    }
    for (pugi::xml_node c : n.children("chord"))
        track->addChord(c.attribute("name").value());
    for (pugi::xml_node bn : n.children("bar")) {
        // The bar is looked up and not created. A missing index becomes -1, which, like one past
        // the end, is expected to give null and end in the error; a missing staff means the first.
        Bar* bar = track->bar(get(bn, "index", -1), get(bn, "staff", 0));
        if (!bar)
            KV_THROW("The score file holds a bar outside its score");
        bar->setClef(get(bn, "clef", int(Bar::Treble)));
        bar->setOttavia(get(bn, "ottava", 0));
        bar->setSimileMark(get(bn, "simile", 0));
        // Tested by presence, since a written key of 0 accidentals differs from having no written
        // key. Without the attribute the bar is left as it is.
        if (bn.attribute("key"))
            bar->setWrittenKey(KeySignature(get(bn, "key", 0), get(bn, "minor", false)));
        if (!bar->setLineCount(get(bn, "lines", 5)))
            KV_THROW("The score file holds an invalid staff line count");
        // Files without clef changes keep the bar's clef throughout.
        std::vector<Bar::ClefChange> clefChanges;
        for (pugi::xml_node cn : bn.children("clef-change"))
            clefChanges.push_back(
                {get(cn, "offset", utils::rational()), get(cn, "clef", int(Bar::Treble))});
        // The changes are handed over as one list, so the bar can judge them together. An empty
        // list is passed as well.
        if (!bar->setClefChanges(clefChanges))
            KV_THROW("The score file holds an invalid clef change");
        readAttributes(bn, *bar, clamped.layout);
        for (pugi::xml_node vn : bn.children("voice")) {
            Voice* voice = bar->voice(get(vn, "index", -1));
            if (!voice)
                KV_THROW("The score file holds an invalid voice");
            // Charged before anything is built, so that a bar of a million notes is refused at
            // once.
            const auto beats = vn.children("beat");
            // Both counts are taken over the whole voice in a first pass through the XML, before
            // the second pass builds the beats.
            long long beatCount = 0, chordNotes = 0;
            for (pugi::xml_node beat : beats) {
                ++beatCount;
                const auto notes = beat.children("note");
                // Counts the notes beyond the first of each beat. Beats with 1, 3 and 0 notes add
                // 0, 2 and 0, so 2 in all; the max keeps a rest, where the difference is -1, from
                // lowering the sum.
                chordNotes += std::max<long long>(0, std::distance(notes.begin(), notes.end()) - 1);
            }
            budget.chargeBeats(*track, beatCount);
            budget.chargeChordNotes(*track, chordNotes);
            for (pugi::xml_node beat : beats)
                readBeat(beat, *voice, clamped);
        }
    }
}

} // namespace

// Builds the XML tree in memory and returns it as UTF-8 text. The order of master bars and tracks
// in the tree is their order in the score, as neither carries a number.
QByteArray ScoreSerializer::write(const Score& score)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("kvif");
    root.append_attribute("version") = Version;

    pugi::xml_node info = root.append_child("properties");
    // Each property becomes an element named after it, and empty ones are left out. read() finds
    // the property again by that name.
    for (int id = 0; id < PropertyCount; ++id) {
        const std::string value = score.property(id);
        if (!value.empty())
            info.append_child(scorePropertyToString(id).c_str()).text() = value.c_str();
    }
    const ScoreModel& model = *score.modelPrivate();
    pugi::xml_node settings = root.append_child("settings");
    put(settings, "concert-tone", model.concertTone(), false);
    put(settings, "ignore-capo", model.ignoreCapo(), false);
    put(settings, "tuning-offset", model.useTuningOffset(), false);
    put(settings, "systems", joinCounts(model.fullScoreSystemsLayout()));
    // A default of -1 has an actual count stored; read() takes -1 and anything else not above 0 as
    // no count given.
    put(settings, "bars-per-system", model.fullScoreDefaultBarCountBySystem(), -1);
    const PageSetup& page = model.pageSetup();
    pugi::xml_node paper = settings.append_child("page");
    put(paper, "width", double(page.paperWidth), -1.0);
    put(paper, "height", double(page.paperHeight), -1.0);
    put(paper, "orientation", page.orientation, 0);
    put(paper, "top", int(page.marginTop), -1);
    put(paper, "left", int(page.marginLeft), -1);
    put(paper, "right", int(page.marginRight), -1);
    put(paper, "bottom", int(page.marginBottom), -1);
    // Walks the kinds as consecutive integers from FirstPageHeader to Footer, so a new kind has to
    // lie between these two to be stored.
    for (int kind = ScoreModel::FirstPageHeader; kind <= ScoreModel::Footer; ++kind) {
        const std::string text = model.headerAndFooter(kind);
        if (!text.empty()) {
            pugi::xml_node hf = settings.append_child("header-footer");
            hf.append_attribute("kind") = kind;
            hf.append_attribute("text") = text.c_str();
        }
    }

    const MasterTrack& master = *score.masterTrack();
    pugi::xml_node mt = root.append_child("master");
    put(mt, "anacrusis", master.hasAnacrusis(), false);
    put(mt, "tempo-label", master.tempoLabel());
    // The tempo at the start of the score is stored here, as an automation at bar 0, and read()
    // sets the master tempo from it.
    writeAutomations(mt, master.automations());
    for (int i = 0; i < master.masterBarCount(); ++i)
        writeMasterBar(mt.append_child("bar"), *master.masterBar(i));

    for (int t = 0; t < score.trackCount(); ++t)
        writeTrack(root.append_child("track"), *score.track(t));

    // pugixml writes to a stream; the text is collected there, indented by two spaces a level,
    // before it is turned into bytes.
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

// Fills the given score from XML. The steps depend on each other: the bars are inserted before
// their contents, before the automations and before the tracks, which refer to them by index. A
// failure throws part of the way through, so what has been set by then stays in the score handed
// in.
void ScoreSerializer::read(const QByteArray& xml, Score& score)
{
    // The elements are counted on the raw bytes, before pugixml spends memory on a tree, so a
    // document with too many is refused early.
    if (countXmlElements(xml.constData(), std::size_t(xml.size()), MaxElements) > MaxElements)
        KV_THROW("The score file is too large to read: it holds more than " +
                 groupedDigits(MaxElements) + " XML elements");
    pugi::xml_document doc;
    // load_buffer works on a copy of the bytes, which leaves the caller's array unchanged.
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.constData(), std::size_t(xml.size()));
    if (!parsed)
        KV_THROW(std::string("The score entry is not valid XML: ") + parsed.description());
    const pugi::xml_node root = doc.child("kvif");
    if (!root)
        KV_THROW("The score entry holds no score");
    // A missing or unreadable version becomes 0 and is refused along with versions newer than this
    // program's.
    const int version = root.attribute("version").as_int(0);
    if (version < 1 || version > Version)
        KV_THROW("The score file has format version " + std::to_string(version) +
                 ", this program reads up to " + std::to_string(Version));

    for (pugi::xml_node p : root.child("properties").children()) {
        const ScoreProperty id = stringToScoreProperty(p.name());
        // An element whose name is no known property is passed over, so it does not make the file
        // unreadable.
        if (id != NoProperty)
            score.setProperty(id, p.child_value());
    }
    ScoreModel& model = *score.modelPrivate();
    // Without a settings element this is a null node. pugixml reads such a node as having no
    // attributes or children, so the fields below take their defaults.
    const pugi::xml_node settings = root.child("settings");
    model.setConcertTone(get(settings, "concert-tone", false));
    model.setIgnoreCapo(get(settings, "ignore-capo", false));
    model.setUseTuningOffset(get(settings, "tuning-offset", false));
    // A file without a page element keeps the page setup the score already has, whereas a page
    // element with missing fields gets 210 by 297 mm and margins of 15.
    if (pugi::xml_node paper = settings.child("page")) {
        PageSetup page;
        bool paperClamped = false;
        // Pages are drawn and printed at their size: a paper side past what can be drawn is
        // brought into range, and the file is said to have been changed.
        const auto side = [&](const char* name, double standard) {
            const double mm = get(paper, name, standard);
            // Zero, negative and non-finite sizes are not clamped, since no size can be read out
            // of them. They become -1 and fail in setPageSetup.
            if (!std::isfinite(mm) || mm <= 0)
                return -1.0f; // refused below
            const double drawn = std::clamp(mm, double(ScoreSerializer::MinPaperMm),
                                            double(ScoreSerializer::MaxPaperMm));
            // The flag is set by either side and reported once, after both have been read, so a
            // paper too large both ways gives a single warning.
            if (drawn != mm)
                paperClamped = true;
            return float(drawn);
        };
        page.paperWidth = side("width", 210.0);
        page.paperHeight = side("height", 297.0);
        page.orientation = get(paper, "orientation", 0);
        page.marginTop = std::uint32_t(get(paper, "top", 15));
        page.marginLeft = std::uint32_t(get(paper, "left", 15));
        page.marginRight = std::uint32_t(get(paper, "right", 15));
        page.marginBottom = std::uint32_t(get(paper, "bottom", 15));
        if (!model.setPageSetup(page))
            KV_THROW("The score file holds an invalid page setup");
        // The warning waits until the setup has been accepted; a refused page ends the load with
        // the error instead.
        if (paperClamped)
            score.addLoadWarning("The page size was brought into the range that can be drawn (" +
                                 std::to_string(int(ScoreSerializer::MinPaperMm)) + " to " +
                                 std::to_string(int(ScoreSerializer::MaxPaperMm)) + " mm a side)");
    }
    for (pugi::xml_node hf : settings.children("header-footer"))
        model.setHeaderAndFooter(get(hf, "kind", -1), get(hf, "text", std::string()));

    // Stored layout values brought into range.
    Clamped clamped;
    const pugi::xml_node mt = root.child("master");
    int bars = 0;
    // Counts the bars first and stops as soon as there are too many, before any is created in the
    // score.
    for (pugi::xml_node b = mt.child("bar"); b; b = b.next_sibling("bar")) {
        if (++bars > MaxBars)
            KV_THROW("The score file has more than " + std::to_string(MaxBars) + " bars");
    }
    // The bars are inserted in one step, and the loop below then fills bars that exist. Tracks
    // added later are checked against the same count.
    if (bars > 0)
        score.insertBars(0, bars);
    MasterTrack& master = *score.masterTrack();
    int index = 0;
    // The position among the bar elements is the bar's index, counted from 0.
    for (pugi::xml_node b : mt.children("bar"))
        readMasterBar(b, master, index++, clamped.layout);
    readAutomations(mt, master.automations(), score.barCount(), clamped.tempos);
    // The automation at the very start also sets the master track's tempo, unit and label, so this
    // must follow readAutomations, where the value has been brought into range. Without such an
    // automation the tempo stays as it was and the label is not read.
    if (Automation* tempo = master.automation(Automation::Tempo, 0, 0.0))
        master.setTempo(tempo->value(), tempo->unit(), get(mt, "tempo-label", std::string()));
    master.setAnacrusis(get(mt, "anacrusis", false));
    // Missing, 0 and negative counts leave the model's own default in place and are not reported.
    // A count past MaxBars becomes MaxBars and is counted as a changed layout value.
    if (const int perSystem = get(settings, "bars-per-system", -1); perSystem > 0) {
        if (perSystem > ScoreModel::MaxBars)
            ++clamped.layout;
        model.setFullScoreDefaultBarCountBySystem(std::min(perSystem, ScoreModel::MaxBars));
    }
    if (!model.setFullScoreSystemsLayout(
            splitCounts(settings.attribute("systems").value(), clamped.layout)))
        KV_THROW("The score file holds an invalid systems layout");

    int tracks = 0;
    // One budget serves the whole score. It is charged for the tempo marks, then for each track's
    // bars, beats and chord notes, and for the texts at the end, so many modest tracks add up just
    // as one huge track does.
    LayoutBudget budget("The score file");
    budget.chargeTempoMarks(master);
    for (pugi::xml_node t : root.children("track")) {
        // The track past the limit is refused before anything of it is read.
        if (++tracks > MaxTracks)
            KV_THROW("The score file has more than " + std::to_string(MaxTracks) + " tracks");
        readTrack(t, score, budget, clamped);
    }
    // The counts are complete only now, after the last track, so each kind gives one warning
    // however often it occurred. A count of 1 reads "1 tempo was" and a count of 3 "3 tempos
    // were".
    if (clamped.tempos > 0)
        score.addLoadWarning(
            std::to_string(clamped.tempos) + " tempo" + (clamped.tempos == 1 ? " was" : "s were") +
            " brought into the range that can be played (" + std::to_string(int(MinTempo)) +
            " to " + std::to_string(int(MaxTempo)) + " beats a minute)");
    if (clamped.bends > 0)
        score.addLoadWarning(std::to_string(clamped.bends) + " bend or whammy bar amount" +
                             (clamped.bends == 1 ? " was" : "s were") +
                             " brought within two octaves either way");
    if (clamped.layout > 0)
        score.addLoadWarning(std::to_string(clamped.layout) + " stored layout value" +
                             (clamped.layout == 1 ? " was" : "s were") +
                             " brought into the range that can be drawn (bar widths, the last "
                             "system's width, bars per system, beat and tuplet groups)");
    // The texts are handled last because the call goes over the finished score. An empty message
    // means that there is nothing to report, and no warning is added.
    if (const std::string cut = LayoutBudget::cutTextsWarning(budget.cutAndChargeTexts(score));
        !cut.empty())
        score.addLoadWarning(cut);
}

} // namespace kv
