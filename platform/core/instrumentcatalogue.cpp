/*
 * Builds the built-in instruments from tables when the catalogue is constructed. Each finished
 * instrument goes through add(), which files it in the tree of families and types, gives it a
 * default bank and takes ownership. The order of the tables is therefore the order in which
 * families, types and banks appear. The lookups scan by id, return null when nothing matches, and
 * give the first hit if an id occurs twice.
 */
#include "kv/instrumentcatalogue.h"

#include "kv/drumkit.h"
#include "kv/stringedinstrument.h"

#include <algorithm>

namespace kv {

namespace {

// Family colours; the types and instruments of a family share its colour.
constexpr std::uint32_t GuitarColor = 0xd9822b;
constexpr std::uint32_t BassColor = 0x3f7fbf;
constexpr std::uint32_t FolkColor = 0x8c6d3f;
constexpr std::uint32_t KeyboardColor = 0x5aa05a;
constexpr std::uint32_t OrchestraColor = 0xa04a8c;
constexpr std::uint32_t DrumColor = 0xbf3f3f;

// One table row. The rows are filled by position and the last four fields are all int, so swapping
// two of them still compiles.
struct StringedSpec
{
    const char* id;
    const char* name;
    const char* category;
    const char* family;
    const char* type;
    // Open strings as MIDI pitches, in string order. That order need not rise: the banjo and the
    // ukulele begin with a 67 that is higher than the string after it.
    std::vector<int> tuning;
    int program;
    // 12 for the guitars and basses, by custom written an octave above their sound, and 0 for the
    // folk instruments.
    int transposition;
    int clef;
    int frets;
};

// Row for instruments without strings to tune: no tuning, transposition or fret count. It is
// filled by position too.
struct PitchedSpec
{
    const char* id;
    const char* name;
    const char* category;
    const char* family;
    const char* type;
    int program;
    int clef;
};

// Names must match the tables exactly. A name without a branch, "Orchestra" among them, gets the
// orchestra colour, so a new family needs its own branch to be told apart.
std::uint32_t familyColor(const std::string& family)
{
    if (family == "Guitars")
        return GuitarColor;
    if (family == "Basses")
        return BassColor;
    if (family == "Folk")
        return FolkColor;
    if (family == "Keyboards")
        return KeyboardColor;
    if (family == "Drums")
        return DrumColor;
    return OrchestraColor;
}

// Head glyphs of the music font used by the kit (see the renderer's glyph table).
enum KitHead
{
    CrossHead = 13,
    ChinaHead = 15,
    HollowCrossHead = 16,
    CircledCrossHead = 17
};

// Cymbals and sticks on the rim are written with cross heads, hollow for halves and wholes.
DrumKit::Element crossed(DrumKit::Element e, int whole = HollowCrossHead,
                         int half = HollowCrossHead, int quarter = CrossHead)
{
    // The element came in by value, so this edits a copy and returns it, which lets the call stand
    // inside the kit's initialiser list.
    e.wholeFontId = whole;
    e.halfFontId = half;
    e.quarterFontId = quarter;
    return e;
}

std::vector<DrumKit::Element> standardKit()
{
    return {
        {"kick", "Kick drum", 7, 36},
        {"snare", "Snare", 3, 38},
        crossed({"side-stick", "Side stick", 3, 37}),
        crossed({"hihat-closed", "Hi-hat closed", -1, 42}),
        crossed({"hihat-open", "Hi-hat open", -2, 46}, CircledCrossHead, CircledCrossHead,
                CircledCrossHead),
        crossed({"hihat-pedal", "Hi-hat pedal", 9, 44}),
        {"tom-high", "High tom", 1, 50},
        {"tom-mid", "Mid tom", 2, 47},
        {"tom-floor", "Floor tom", 5, 43},
        crossed({"ride", "Ride cymbal", 0, 51}),
        crossed({"crash", "Crash cymbal", -3, 49}),
        crossed({"china", "China cymbal", -4, 52}, ChinaHead, ChinaHead, ChinaHead),
    };
}

} // namespace

InstrumentCatalogue::InstrumentCatalogue()
{
    // Tunings are written out because GuitarTuning::standard() goes by the number of strings
    // alone: for six it starts at 40, while the six-string bass needs 23. The twelve-string guitar
    // lists six pitches, one for each pair of strings. Programs count from 0, so 24 is the nylon
    // guitar of General MIDI and 25 the steel one.
    const StringedSpec stringed[] = {
        {"e-gtr6",
         "Electric guitar",
         "guitar",
         "Guitars",
         "Electric guitar",
         {40, 45, 50, 55, 59, 64},
         29,
         12,
         1,
         24},
        {"e-gtr7",
         "Electric guitar, 7 strings",
         "guitar",
         "Guitars",
         "Electric guitar",
         {35, 40, 45, 50, 55, 59, 64},
         29,
         12,
         1,
         24},
        {"e-gtr8",
         "Electric guitar, 8 strings",
         "guitar",
         "Guitars",
         "Electric guitar",
         {30, 35, 40, 45, 50, 55, 59, 64},
         29,
         12,
         1,
         24},
        {"s-gtr6",
         "Steel-string guitar",
         "guitar",
         "Guitars",
         "Acoustic guitar",
         {40, 45, 50, 55, 59, 64},
         25,
         12,
         1,
         20},
        {"s-gtr12",
         "Twelve-string guitar",
         "guitar",
         "Guitars",
         "Acoustic guitar",
         {40, 45, 50, 55, 59, 64},
         25,
         12,
         1,
         20},
        {"n-gtr6",
         "Classical guitar",
         "guitar",
         "Guitars",
         "Classical guitar",
         {40, 45, 50, 55, 59, 64},
         24,
         12,
         1,
         19},
        {"e-bass4",
         "Electric bass",
         "bass",
         "Basses",
         "Electric bass",
         {28, 33, 38, 43},
         33,
         12,
         2,
         24},
        {"e-bass5",
         "Electric bass, 5 strings",
         "bass",
         "Basses",
         "Electric bass",
         {23, 28, 33, 38, 43},
         33,
         12,
         2,
         24},
        {"e-bass6",
         "Electric bass, 6 strings",
         "bass",
         "Basses",
         "Electric bass",
         {23, 28, 33, 38, 43, 48},
         33,
         12,
         2,
         24},
        {"a-bass4",
         "Acoustic bass",
         "bass",
         "Basses",
         "Acoustic bass",
         {28, 33, 38, 43},
         32,
         12,
         2,
         20},
        {"bnj5", "Banjo, 5 strings", "banjo", "Folk", "Banjo", {67, 50, 55, 59, 62}, 105, 0, 1, 22},
        {"ukulele", "Ukulele", "ukulele", "Folk", "Ukulele", {67, 60, 64, 69}, 24, 0, 1, 15},
        {"mandolin", "Mandolin", "mandolin", "Folk", "Mandolin", {55, 62, 69, 76}, 25, 0, 1, 20},
    };
    for (const StringedSpec& s : stringed) {
        // The tuning constructor drops a list with a pitch outside 0 to 127, so a typing error in
        // a row shows up as missing strings, not as a failure here.
        auto instrument = std::make_unique<StringedInstrument>(
            s.id, s.name, s.category, GuitarTuning(s.tuning, "Standard"), s.frets);
        // These settings must come before add(), which copies the program into the bank and takes
        // the instrument away.
        instrument->setMidiProgram(s.program);
        instrument->setNotationTransposition(s.transposition);
        instrument->setDefaultClef(s.clef);
        // The conversion to std::string makes this compare text; two character pointers would be
        // compared by address.
        if (std::string(s.id) == "bnj5")
            instrument->setShortDroneString(true);
        add(std::move(instrument), s.family, s.type);
    }

    const PitchedSpec pitched[] = {
        {"piano", "Piano", "piano", "Keyboards", "Piano", 0, 1},
        {"e-piano", "Electric piano", "piano", "Keyboards", "Piano", 4, 1},
        {"organ", "Organ", "organ", "Keyboards", "Organ", 16, 1},
        {"strings", "String ensemble", "strings", "Orchestra", "Strings", 48, 1},
        {"violin", "Violin", "strings", "Orchestra", "Strings", 40, 1},
        {"cello", "Cello", "strings", "Orchestra", "Strings", 42, 2},
        {"trumpet", "Trumpet", "brass", "Orchestra", "Brass", 56, 1},
        {"saxophone", "Alto saxophone", "reed", "Orchestra", "Reeds", 65, 1},
        {"flute", "Flute", "pipe", "Orchestra", "Pipes", 73, 1},
        {"voice", "Voice", "voice", "Orchestra", "Voice", 52, 1},
    };
    for (const PitchedSpec& p : pitched) {
        auto instrument =
            std::make_unique<Instrument>(p.id, p.name, p.category, Instrument::Pitched);
        // No transposition is set for these, so they keep the default of Instrument.
        instrument->setMidiProgram(p.program);
        instrument->setDefaultClef(p.clef);
        add(std::move(instrument), p.family, p.type);
    }

    // The kit needs no clef here, since its constructor sets 5. The cowbell is a plain Instrument
    // and gets the same clef by hand.
    add(std::make_unique<DrumKit>("drums", "Drum kit", standardKit()), "Drums", "Drum kit");
    auto cowbell =
        std::make_unique<Instrument>("cowbell", "Cowbell", "percussion", Instrument::Unpitched);
    cowbell->setLineCount(1);
    cowbell->setDefaultClef(5);
    add(std::move(cowbell), "Drums", "Percussion");
}

InstrumentCatalogue::~InstrumentCatalogue() = default;

// Creates the family and the type when they first occur. "e-gtr6" creates both "Guitars" and
// "Electric guitar", "e-gtr7" finds both, and "s-gtr6" adds only the type "Acoustic guitar". The
// pointer must not be null.
void InstrumentCatalogue::add(std::unique_ptr<Instrument> instrument, const std::string& family,
                              const std::string& type)
{
    const std::uint32_t color = familyColor(family);
    instrument->setColor(color);
    auto fam = std::find_if(m_families.begin(), m_families.end(),
                            [&](const UserFriendlyFamily& f) { return f.name == family; });
    // Inserting may move the vector's elements and invalidate the old iterator, so the one
    // returned by insert() is used from here on.
    if (fam == m_families.end())
        fam = m_families.insert(m_families.end(), UserFriendlyFamily{family, color, {}});
    auto typ = std::find_if(fam->types.begin(), fam->types.end(),
                            [&](const UserFriendlyType& t) { return t.name == type; });
    if (typ == fam->types.end())
        typ = fam->types.insert(fam->types.end(), UserFriendlyType{type, color, {}});
    typ->instruments.push_back({instrument->id(), instrument->name(), color});
    // The bank id is derived from the instrument id: "piano" gets "piano-default".
    m_banks.emplace_back(instrument->id() + "-default", instrument->name(), instrument->id(),
                         instrument->midiProgram());
    // Has to come last, because the lines above still read from the instrument and the move leaves
    // the pointer null.
    m_instruments.push_back(std::move(instrument));
}

// Instruments are held through unique_ptr, so this pointer outlives growth of the list. The bank
// lookups point straight into a container and have no such guarantee.
const Instrument* InstrumentCatalogue::instrument(const std::string& id) const
{
    for (const auto& i : m_instruments) {
        if (i->id() == id)
            return i.get();
    }
    return nullptr;
}

// Takes an instrument id such as "piano", whereas bank() expects the bank's own id,
// "piano-default". add() creates one bank per instrument, and the first match is returned.
const InstrumentBank* InstrumentCatalogue::defaultBank(const std::string& instrumentId) const
{
    for (const InstrumentBank& b : m_banks) {
        if (b.instrumentId() == instrumentId)
            return &b;
    }
    return nullptr;
}

const InstrumentBank* InstrumentCatalogue::bank(const std::string& bankId) const
{
    for (const InstrumentBank& b : m_banks) {
        if (b.id() == bankId)
            return &b;
    }
    return nullptr;
}

} // namespace kv
