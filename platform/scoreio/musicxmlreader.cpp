#include "scoreio/musicxmlreader.h"

#include "kv/attributeids.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/coreexception.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "scoreio/messagetext.h"
#include "scoreio/musicxmlrhythm.h"
#include "scoreio/musicxmlutil.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>

namespace kv {

using namespace musicxml;

namespace {

// A measure's reading position, in divisions, after `child` (whose name is `name`): notes that
// are not chord members or grace notes and forwards move it on, backups move it back.
long long positionAfter(const pugi::xml_node& child, const std::string& name, long long position)
{
    if ((name == "note" && !child.child("chord") && !child.child("grace")) || name == "forward")
        return position + childInt(child, "duration", 0, 0, 1 << 20);
    if (name == "backup")
        return std::max(0LL, position - childInt(child, "duration", 0, 0, 1 << 20));
    return position;
}

bool contains(const std::string& haystack, const char* needle)
{
    return haystack.find(needle) != std::string::npos;
}

// Catalogue instrument for a stringed part with this many strings.
std::string stringedInstrumentId(int strings, const std::string& name)
{
    const std::string n = lowerCase(name);
    switch (strings) {
    case 4:
        if (contains(n, "ukulele"))
            return "ukulele";
        if (contains(n, "mandolin"))
            return "mandolin";
        return contains(n, "acoustic") ? "a-bass4" : "e-bass4";
    case 5:
        return contains(n, "banjo") ? "bnj5" : "e-bass5";
    case 6:
        if (contains(n, "bass"))
            return "e-bass6";
        if (contains(n, "classical") || contains(n, "nylon"))
            return "n-gtr6";
        if (contains(n, "acoustic") || contains(n, "steel"))
            return "s-gtr6";
        return "e-gtr6";
    case 7:
        return "e-gtr7";
    case 8:
        return "e-gtr8";
    case 12:
        return "s-gtr12";
    default:
        return {};
    }
}

const char* const nonStringedBasses[] = {"bassoon", "clarinet", "voice",     "trombone", "tuba",
                                         "drum",    "flute",    "saxophone", "horn",     "oboe"};

// Catalogue instrument for one of the standard sounds a file may name ("voice.bass",
// "pluck.bass.electric", "keyboard.piano"...); empty when the catalogue has nothing closer than
// what the part's program and name say. The first entry whose prefix the sound starts with and
// whose word (if any) it contains decides.
std::string soundInstrumentId(const std::string& sound)
{
    static const struct
    {
        const char* prefix;
        const char* word;
        const char* id;
    } sounds[] = {
        {"voice.", "", "voice"},
        {"pluck.bass", "acoustic", "a-bass4"},
        {"pluck.bass", "", "e-bass4"},
        {"pluck.guitar", "electric", "e-gtr6"},
        {"pluck.guitar", "nylon", "n-gtr6"},
        {"pluck.guitar", "", "s-gtr6"},
        {"pluck.banjo", "", "bnj5"},
        {"keyboard.piano", "electric", "e-piano"},
        {"keyboard.piano", "", "piano"},
        {"keyboard.organ", "", "organ"},
        {"strings.violin", "", "violin"},
        {"strings.cello", "", "cello"},
        {"strings.group", "", "strings"},
        {"brass.trumpet", "", "trumpet"},
        {"wind.reed.saxophone", "", "saxophone"},
        {"wind.flutes.flute", "", "flute"},
    };
    for (const auto& entry : sounds) {
        if (sound.rfind(entry.prefix, 0) == 0 && contains(sound, entry.word))
            return entry.id;
    }
    return {};
}

// Whether a part's name (lower case) says bass guitar: "bass" alone also names the low member
// of many families and a choir's lowest voice, which are written where they sound.
bool namesBassGuitar(const std::string& n)
{
    for (const char* words : {"bass guitar", "electric bass", "e-bass", "bass gtr", "fretless"}) {
        if (contains(n, words))
            return true;
    }
    return false;
}

// Catalogue instrument for a part without tablature, from the sound the file names, its
// General-MIDI program, its name and whether it is sung. Only a sound, a program or a name that
// says guitar or bass guitar makes a stringed instrument.
std::string pitchedInstrumentId(int program, const std::string& name, const std::string& sound,
                                bool sung)
{
    const std::string fromSound = soundInstrumentId(sound);
    if (!fromSound.empty())
        return fromSound;
    const std::string n = lowerCase(name);
    if (namesBassGuitar(n))
        return contains(n, "acoustic") ? "a-bass4" : "e-bass4";
    if (contains(n, "guitar"))
        return contains(n, "classical") ? "n-gtr6" : contains(n, "acoustic") ? "s-gtr6" : "e-gtr6";
    // A sung bass is a singer, whatever its program.
    if (sung && contains(n, "bass"))
        return "voice";
    if (program >= 24 && program <= 31)
        return program <= 24 ? "n-gtr6" : program == 25 ? "s-gtr6" : "e-gtr6";
    if (program >= 32 && program <= 39)
        return "e-bass4";
    struct Range
    {
        int first, last;
        const char* id;
    };
    static const Range ranges[] = {{0, 3, "piano"},    {4, 7, "e-piano"},   {16, 23, "organ"},
                                   {40, 41, "violin"}, {42, 43, "cello"},   {48, 51, "strings"},
                                   {52, 54, "voice"},  {56, 63, "trumpet"}, {64, 71, "saxophone"},
                                   {72, 79, "flute"},  {104, 104, "bnj5"}};
    for (const Range& r : ranges) {
        if (program >= r.first && program <= r.last)
            return r.id;
    }
    for (const char* word : {"voice", "vocal", "soprano", "alto", "tenor", "baritone", "sing"}) {
        if (contains(n, word))
            return "voice";
    }
    // A bowed bass sounds nearest the cello.
    for (const char* word : {"contrabass", "double bass", "string bass", "upright bass"}) {
        if (contains(n, word) && !contains(n, "bassoon"))
            return "cello";
    }
    for (const char* id : {"violin", "cello", "trumpet", "flute", "organ"}) {
        if (contains(n, id))
            return id;
    }
    // The catalogue's one brass instrument stands for the family: a horn, trombone or tuba is
    // no piano, neither in its sound nor in the brackets a style draws by category.
    if (!contains(n, "english horn")) {
        for (const char* word : {"horn", "trombone", "tuba", "cornet", "euphonium"}) {
            if (contains(n, word))
                return "trumpet";
        }
    }
    if (contains(n, "sax"))
        return "saxophone";
    return "piano";
}

// Catalogue instrument for a part whose notes name strings and frets but whose file gives no
// tuning (strings: the highest string number written): a bass guitar where the sound, the
// program or the name says bass, else a guitar; either in its standard tuning.
std::string frettedInstrumentId(int program, const std::string& name, const std::string& sound,
                                int strings)
{
    if (sound.rfind("pluck.", 0) == 0 && !soundInstrumentId(sound).empty())
        return soundInstrumentId(sound);
    const std::string n = lowerCase(name);
    const bool bassOfAnotherFamily =
        std::any_of(std::begin(nonStringedBasses), std::end(nonStringedBasses),
                    [&](const char* word) { return contains(n, word); });
    if ((program >= 32 && program <= 39) || (contains(n, "bass") && !bassOfAnotherFamily)) {
        if (strings <= 4)
            return contains(n, "acoustic") ? "a-bass4" : "e-bass4";
        return strings == 5 ? "e-bass5" : "e-bass6";
    }
    return stringedInstrumentId(strings == 7 || strings == 8 ? strings : 6, name);
}

// The model clef of a sign on a line (0 = the sign's usual line) with an octave change.
int clefOf(const std::string& sign, int line, int octave)
{
    if (sign == "G") {
        if (line == 1)
            return Bar::French;
        return octave < 0 ? Bar::TrebleOctaveDown : octave > 0 ? Bar::TrebleOctaveUp : Bar::Treble;
    }
    if (sign == "F") {
        if (line == 3)
            return Bar::BaritoneF;
        return octave < 0 ? Bar::BassOctaveDown : octave > 0 ? Bar::BassOctaveUp : Bar::Bass;
    }
    if (sign == "C") {
        static const int lines[] = {Bar::Alto, Bar::Soprano, Bar::MezzoSoprano,
                                    Bar::Alto, Bar::Tenor,   Bar::BaritoneC};
        return lines[std::clamp(line, 0, 5)];
    }
    if (sign == "percussion")
        return Bar::Neutral;
    if (sign == "TAB")
        return Bar::Tablature;
    if (sign == "none")
        return Bar::NoClef;
    return Bar::Treble;
}

} // namespace

MusicXmlReader::MusicXmlReader(const pugi::xml_node& root, Score& score)
    : m_root(root), m_score(score)
{
}

void MusicXmlReader::read()
{
    std::vector<pugi::xml_node> parts;
    for (pugi::xml_node part : m_root.children("part")) {
        if (int(parts.size()) == MaxParts)
            KV_THROW("The MusicXML file has more than " + std::to_string(MaxParts) + " parts");
        parts.push_back(part);
    }
    if (parts.empty())
        KV_THROW("The MusicXML file holds no part");

    // Each part becomes a track with a bar per measure on each of its staves: the whole is
    // bounded before any of it is built.
    std::vector<PartKind> kinds;
    std::vector<bool> split;
    int staves = 0;
    for (const pugi::xml_node& part : parts) {
        kinds.push_back(scanPart(part));
        split.push_back(tablatureDiffers(part, kinds.back()));
        staves += staffCount(kinds.back());
        if (split.back()) {
            PartKind notation = kinds.back();
            notation.side = PartKind::NotationSide;
            staves += staffCount(notation);
        }
    }
    const int measures = measureCount(parts);
    if (qint64(measures) * staves > MaxStaffBars)
        KV_THROW("The MusicXML file is too large: " + std::to_string(measures) + " measures on " +
                 std::to_string(staves) + " staves make more than " + std::to_string(MaxStaffBars) +
                 " bars");

    readHeader();
    for (pugi::xml_node software :
         m_root.child("identification").child("encoding").children("software")) {
        if (contains(lowerCase(software.child_value()), "finale"))
            m_ottavaStopsBeforeLastNote = true;
    }
    placeMeasures(parts[0]);
    readMasterBars(parts, measures);
    // The master key is the concert key: a part that does not transpose gives it, else the
    // first part's written key is brought to concert pitch.
    std::size_t keyPart = 0;
    while (keyPart < parts.size() && kinds[keyPart].transposed)
        ++keyPart;
    const bool converted = keyPart == parts.size();
    if (converted)
        keyPart = 0;
    readMasterKeys(parts[keyPart], m_score.barCount(),
                   converted ? firstTranspose(parts[0]) % 12 : 0);

    const std::vector<PartInfo> listed = readPartList();
    std::vector<PartInfo> infos;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string id = parts[i].attribute("id").value();
        PartInfo info;
        info.id = id;
        for (const PartInfo& candidate : listed) {
            if (candidate.id == id)
                info = candidate;
        }
        // A part the file does not name is named for the player's lists, not on the page.
        if (info.name.empty()) {
            info.name = "Part " + std::to_string(i + 1);
            info.nameHidden = true;
        }
        infos.push_back(info);
    }
    const std::vector<int> folded = foldedParts(parts, kinds, infos);
    const std::vector<int> braced = bracedParts(parts, kinds, infos);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool joined = std::find(folded.begin(), folded.end(), int(i)) != folded.end();
        kinds[i].tablatureOnly =
            kinds[i].stringed && kinds[i].tabClef && kinds[i].staves == 1 && !joined;
    }
    // The track index of each part; a part joining the one before it shares its track.
    std::vector<int> trackOf(parts.size(), 0);
    std::vector<Track*> tracks;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (braced[i] >= 0) {
            Track* joined = tracks.back();
            readPart(parts[i], infos[i], kinds[i], joined);
            trackOf[i] = trackOf[std::size_t(braced[i])];
            // One instrument, named once: by its group's name when the group has one.
            const PartInfo& first = infos[std::size_t(braced[i])];
            if (!first.braceName.empty())
                joined->setName(first.braceName);
            continue;
        }
        trackOf[i] = int(tracks.size());
        if (split[i]) {
            // Each side keeps what its staves write, in the order of the file's staves; the
            // part's master marks are read again with the second side, in the same places.
            PartKind first = kinds[i];
            PartKind second = kinds[i];
            const bool tablatureFirst = kinds[i].tabStaff == 1;
            first.side = tablatureFirst ? PartKind::TablatureSide : PartKind::NotationSide;
            second.side = tablatureFirst ? PartKind::NotationSide : PartKind::TablatureSide;
            const int sections = m_sectionCount;
            tracks.push_back(readPart(parts[i], infos[i], first));
            m_sectionCount = sections;
            tracks.push_back(readPart(parts[i], infos[i], second));
            continue;
        }
        tracks.push_back(readPart(parts[i], infos[i], kinds[i]));
    }
    // A notation part folded into its tablature part: the tablature's track shows both staves
    // under the notation part's name; the notation part's own track goes (its master bars,
    // tempo and marks stay read).
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (folded[i] < 0)
            continue;
        Track* tab = m_score.track(trackOf[std::size_t(folded[i])]);
        const PartInfo& notation = infos[i];
        if (!notation.nameHidden || infos[std::size_t(folded[i])].nameHidden) {
            tab->setName(notation.name);
            tab->setShortName(notation.shortName);
            tab->setNameHidden(notation.nameHidden);
        }
        tab->setStandardNotation(true);
        tab->setTablature(true);
        m_score.removeTrack(trackOf[i]);
    }

    readPickUp(parts[0]);
    readBarNumbers(parts[0]);
    MasterTrack* master = m_score.masterTrack();
    // A file without a starting tempo plays at the default one but prints no mark: a printed
    // "= 120" would say what the file does not.
    if (!master->automations().automation(Automation::Tempo, 0, 0.0) &&
        master->setTempo(MasterTrack::DefaultTempo, Automation::QuarterUnit)) {
        if (Automation* tempo = master->automations().automation(Automation::Tempo, 0, 0.0))
            tempo->setVisible(false);
    }
    m_budget.chargeTempoMarks(*master);
    // One warning line for the file: the notes left out, then the texts cut.
    const std::string lost = lossWarning(m_losses);
    const std::string cut = LayoutBudget::cutTextsWarning(m_budget.cutAndChargeTexts(m_score));
    if (!lost.empty() || !cut.empty())
        m_score.addLoadWarning(lost + (!lost.empty() && !cut.empty() ? "; " : "") + cut);
}

void MusicXmlReader::readPickUp(const pugi::xml_node& part)
{
    // Files mark a pick-up as an implicit measure, or number it 0 (the bar after it is bar 1).
    MasterTrack* master = m_score.masterTrack();
    const pugi::xml_node first = part.child("measure");
    const bool implicit = std::string_view(first.attribute("implicit").value()) == "yes";
    const bool numberedZero = trimmed(first.attribute("number").value()) == "0";
    if (master->masterBarCount() < 2 || (!implicit && !numberedZero))
        return;
    const MasterBar* bar = master->masterBar(0);
    if (bar->totalLength() < bar->theoricDuration())
        master->setAnacrusis(true);
}

namespace {

// The whole number a measure's number starts with ("6" of "6a"; none when it starts otherwise)
// and whether more follows it.
struct MeasureNumber
{
    std::optional<int> lead;
    bool suffixed = false;
};

MeasureNumber measureNumber(const std::string& text)
{
    std::size_t n = 0;
    long long value = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9' && value <= attr::MaxBarNumber)
        value = value * 10 + (text[n++] - '0');
    if (n == 0 || value > attr::MaxBarNumber)
        return {};
    return {int(value), n < text.size()};
}

} // namespace

void MusicXmlReader::readBarNumbers(const pugi::xml_node& part)
{
    // The count starts at the first counted measure's own number (an excerpt starts at its
    // place in the work) and goes on by one. An implicit measure is not counted, nor a measure
    // whose number only adds a letter to the one before (6a after 6): it keeps the number of the
    // bar before it.
    MasterTrack* master = m_score.masterTrack();
    const bool anacrusis = master->hasAnacrusis();
    std::optional<int> previousLead;
    std::optional<int> number;       // of the last counted bar
    std::vector<int> uncountedFirst; // bars before the first counted one
    int index = 0;
    const auto mark = [&](int bar, int value, bool counted) {
        MasterBar* mb = master->masterBar(bar);
        if (!mb)
            return;
        if (value != bar + (anacrusis ? 0 : 1))
            mb->setAttribute(attr::MasterBarNumber, utils::Variant(value));
        // A bar numbered 0 shows no number anyway.
        if (!counted && value != 0)
            mb->setAttribute(attr::MasterBarUncounted, utils::Variant(1));
    };
    for (pugi::xml_node measure = part.child("measure"); measure;
         measure = measure.next_sibling("measure"), ++index) {
        const auto [lead, suffixed] = measureNumber(trimmed(measure.attribute("number").value()));
        const bool implicit = std::string_view(measure.attribute("implicit").value()) == "yes";
        const bool split = lead && suffixed && previousLead && *lead == *previousLead;
        previousLead = lead;
        if (continuesBar(index))
            continue;
        const int bar = barOfMeasure(index);
        if (implicit || split) {
            if (number)
                mark(bar, *number, false);
            else
                uncountedFirst.push_back(bar);
            continue;
        }
        number = number ? *number + 1 : lead ? *lead : 1;
        for (int before : uncountedFirst)
            mark(before, std::max(0, *number - 1), false);
        uncountedFirst.clear();
        mark(bar, *number, true);
    }
    // A score of uncounted measures only starts its count at 1 after them.
    for (int before : uncountedFirst)
        mark(before, 0, false);
    // Bars the first part has no measure for (another part is longer) go on counting.
    for (int bar = index > 0 ? barOfMeasure(index - 1) + 1 : 0;
         number && bar < master->masterBarCount(); ++bar) {
        number = *number + 1;
        mark(bar, *number, true);
    }
}

void MusicXmlReader::readHeader()
{
    const std::string work = childText(m_root.child("work"), "work-title");
    const std::string movement = childText(m_root, "movement-title");
    if (!movement.empty()) {
        m_score.setProperty(Title, movement);
        if (!work.empty() && work != movement)
            m_score.setProperty(Subtitle, work);
    } else if (!work.empty()) {
        m_score.setProperty(Title, work);
    }
    const pugi::xml_node identification = m_root.child("identification");
    for (pugi::xml_node creator : identification.children("creator")) {
        const std::string type = creator.attribute("type").value();
        const std::string text = trimmed(creator.child_value());
        if (type == "composer") {
            // Only the music credit: the first page's header names the artist too, and a
            // composer there would stand on it twice.
            m_score.setProperty(Music, text);
        } else if (type == "lyricist" || type == "poet") {
            m_score.setProperty(Words, text);
        } else if (type == "arranger" || type == "transcriber") {
            m_score.setProperty(Transcriber, text);
        }
    }
    const std::string rights = childText(identification, "rights");
    if (!rights.empty())
        m_score.setProperty(Copyright, rights);
    readCredits();
}

void MusicXmlReader::readCredits()
{
    // Texts printed on the first page fill what the header left empty: typed credits by their
    // type, untyped centred ones as title and subtitle, the largest first.
    struct Credit
    {
        double fontSize;
        std::string text;
    };
    std::vector<Credit> centred;
    // The uppermost text on the right; y is its height on the page.
    struct RightCredit
    {
        double y;
        std::string text;
    };
    std::optional<RightCredit> composer;
    for (pugi::xml_node credit : m_root.children("credit")) {
        if (credit.attribute("page").as_int(1) != 1)
            continue;
        std::string text;
        double size = 0;
        double y = 0;
        bool centre = false;
        bool right = false;
        for (pugi::xml_node words : credit.children("credit-words")) {
            text += words.child_value();
            size = std::max(size, words.attribute("font-size").as_double(0.0));
            y = std::max(y, words.attribute("default-y").as_double(0.0));
            const std::string justify = words.attribute("justify").value();
            const std::string halign = words.attribute("halign").value();
            centre = centre || justify == "center" || halign == "center";
            right = right || justify == "right" || halign == "right";
        }
        text = trimmed(text);
        if (text.empty() || text.size() > 1024)
            continue;
        const pugi::xml_node type = credit.child("credit-type");
        const std::string kind = childText(credit, "credit-type");
        const auto fill = [&](ScoreProperty id) {
            if (m_score.property(id).empty())
                m_score.setProperty(id, text);
        };
        if (!type) {
            if (centre)
                centred.push_back({size, text});
            // The composer stands on the right, the uppermost text there (not a page number).
            else if (right && text.find_first_not_of("0123456789 ") != std::string::npos &&
                     (!composer || y > composer->y))
                composer = RightCredit{y, text};
        } else if (kind == "title") {
            fill(Title);
        } else if (kind == "subtitle") {
            fill(Subtitle);
        } else if (kind == "composer") {
            fill(Music);
        } else if (kind == "lyricist") {
            fill(Words);
        } else if (kind == "arranger") {
            fill(Transcriber);
        } else if (kind == "rights") {
            fill(Copyright);
        }
    }
    if (composer && m_score.property(Music).empty())
        m_score.setProperty(Music, composer->text);
    std::stable_sort(centred.begin(), centred.end(),
                     [](const Credit& a, const Credit& b) { return a.fontSize > b.fontSize; });
    for (const Credit& u : centred) {
        if (m_score.property(Title).empty())
            m_score.setProperty(Title, u.text);
        else if (m_score.property(Subtitle).empty() && u.text != m_score.property(Title))
            m_score.setProperty(Subtitle, u.text);
    }
}

std::vector<MusicXmlReader::PartInfo> MusicXmlReader::readPartList() const
{
    std::vector<PartInfo> infos;
    std::map<std::string, int> openGroups; // group number to its start's place in the list
    std::map<int, std::string> braceNames; // brace groups by their start's place, and names
    int place = 0;
    for (pugi::xml_node item : m_root.child("part-list").children()) {
        ++place;
        if (std::string(item.name()) == "part-group") {
            const std::string number = item.attribute("number").as_string("1");
            if (std::string(item.attribute("type").value()) == "start") {
                openGroups[number] = place;
                if (childText(item, "group-symbol") == "brace")
                    braceNames[place] = childText(item, "group-name");
            } else if (std::string(item.attribute("type").value()) == "stop") {
                openGroups.erase(number);
            }
            continue;
        }
        if (std::string(item.name()) != "score-part")
            continue;
        const pugi::xml_node sp = item;
        if (int(infos.size()) == MaxParts)
            break;
        PartInfo info;
        for (const auto& [number, start] : openGroups) {
            info.groups.push_back(start);
            const auto brace = braceNames.find(start);
            if (brace != braceNames.end() && start > info.braceGroup) {
                info.braceGroup = start;
                info.braceName = brace->second;
            }
        }
        info.id = sp.attribute("id").value();
        info.name = childText(sp, "part-name");
        info.nameHidden =
            std::string(sp.child("part-name").attribute("print-object").value()) == "no";
        info.shortName = childText(sp, "part-abbreviation");
        info.instrumentName = childText(sp.child("score-instrument"), "instrument-name");
        info.instrumentSound = childText(sp.child("score-instrument"), "instrument-sound");
        for (pugi::xml_node midi : sp.children("midi-instrument")) {
            if (info.midiProgram < 0 && midi.child("midi-program"))
                info.midiProgram = childInt(midi, "midi-program", 1, 1, 128) - 1;
            if (midi.child("midi-unpitched"))
                info.unpitchedKeys[midi.attribute("id").value()] =
                    childInt(midi, "midi-unpitched", 39, 1, 128) - 1;
        }
        infos.push_back(std::move(info));
    }
    return infos;
}

bool MusicXmlReader::playsKit(const pugi::xml_node& part) const
{
    const std::string id = part.attribute("id").value();
    for (pugi::xml_node sp : m_root.child("part-list").children("score-part")) {
        if (id != sp.attribute("id").value())
            continue;
        for (pugi::xml_node midi : sp.children("midi-instrument")) {
            if (midi.child("midi-unpitched") || childInt(midi, "midi-channel", 0, 0, 16) == 10)
                return true;
        }
        return false;
    }
    return false;
}

MusicXmlReader::PartKind MusicXmlReader::scanPart(const pugi::xml_node& part) const
{
    PartKind kind;
    int tuningLines = 0;
    long long unpitched = 0; // notes written without a pitch
    long long pitched = 0;
    std::set<int> clefed;      // staves whose first clef was read
    bool tabFromStart = false; // the TAB staff's first clef is the TAB clef
    for (pugi::xml_node measure : part.children("measure")) {
        for (pugi::xml_node attributes : measure.children("attributes")) {
            kind.staves = std::max(kind.staves, childInt(attributes, "staves", 1, 1, 16));
            for (pugi::xml_node clef : attributes.children("clef")) {
                const std::string sign = childText(clef, "sign");
                const int number = attributeInt(clef.attribute("number"), 1, 1, MaxStaffNumber);
                // A percussion clef alone marks a staff, not a drum part: pitched notes under
                // it stay pitched.
                if (sign == "TAB" && kind.tabStaff == 0) {
                    kind.tabStaff = number;
                    kind.tabClef = true;
                    tabFromStart = clefed.count(number) == 0;
                }
                clefed.insert(number);
            }
            for (pugi::xml_node details : attributes.children("staff-details")) {
                if (details.child("staff-lines") && kind.tabLines == 0)
                    kind.tabLines = childInt(details, "staff-lines", 0, 0, 12);
                if (!details.child("staff-tuning") || !kind.tuning.empty())
                    continue;
                const int lines = childInt(details, "staff-lines", 6, 1, 12);
                std::vector<int> tuning(std::size_t(lines), -1);
                for (pugi::xml_node st : details.children("staff-tuning")) {
                    const int line = st.attribute("line").as_int(0);
                    const int step = stepSemitone(childText(st, "tuning-step"));
                    if (line < 1 || line > lines || step < 0)
                        continue;
                    tuning[std::size_t(line - 1)] =
                        (childInt(st, "tuning-octave", 4, 0, 9) + 1) * 12 + step +
                        childInt(st, "tuning-alter", 0, -2, 2);
                }
                if (std::find_if(tuning.begin(), tuning.end(),
                                 [](int p) { return p < 0 || p > 127; }) == tuning.end()) {
                    kind.tuning = tuning;
                    tuningLines = lines;
                    kind.capo = childInt(details, "capo", 0, 0, Track::MaxCapoFret);
                    if (kind.tabStaff == 0)
                        kind.tabStaff =
                            attributeInt(details.attribute("number"), 1, 1, MaxStaffNumber);
                }
            }
        }
        for (pugi::xml_node note : measure.children("note")) {
            if (note.child("unpitched"))
                ++unpitched;
            else if (note.child("pitch"))
                ++pitched;
            kind.sung = kind.sung || note.child("lyric");
            kind.beams = kind.beams || note.child("beam");
            const pugi::xml_node technical = note.child("notations").child("technical");
            if (technical.child("string") && technical.child("fret"))
                kind.frettedStrings =
                    std::max(kind.frettedStrings, childInt(technical, "string", 0, 0, 12));
        }
        for (pugi::xml_node transpose : measure.child("attributes").children("transpose")) {
            if (!kind.transposed)
                kind.transposed = childInt(transpose, "chromatic", 0, -48, 48) % 12 != 0;
        }
    }
    // A part is a drum kit when most of its notes are unpitched, or when the part list gives it
    // a kit's keys or channel and it writes unpitched notes: an unpitched note among pitched ones
    // stays a note of the part's own instrument.
    kind.drums = unpitched > 0 && (unpitched > pitched || playsKit(part));
    // A staff written in TAB from its start without a tuning is played on the standard
    // strings of the instrument; a TAB clef among other clefs marks no instrument.
    kind.stringed = !kind.drums && (tuningLines > 0 || (kind.tabClef && tabFromStart));
    if (!kind.stringed)
        kind.tabStaff = 0;
    return kind;
}

int MusicXmlReader::measureCount(const std::vector<pugi::xml_node>& parts)
{
    int count = 0;
    for (const pugi::xml_node& part : parts) {
        int n = 0;
        for (pugi::xml_node measure = part.child("measure"); measure;
             measure = measure.next_sibling("measure")) {
            if (++n > MaxMeasures)
                KV_THROW("The MusicXML file has more than " + std::to_string(MaxMeasures) +
                         " measures");
        }
        count = std::max(count, n);
    }
    if (count == 0)
        KV_THROW("The MusicXML file holds no measure");
    return count;
}

int MusicXmlReader::staffCount(const PartKind& kind)
{
    if (kind.side == PartKind::NotationSide)
        return std::clamp(kind.staves - 1, 1, Track::MaxStaves);
    return kind.tabStaff > 0 ? 1 : std::min(kind.staves, Track::MaxStaves);
}

void MusicXmlReader::placeMeasures(const pugi::xml_node& part)
{
    m_places.clear();
    int divisions = 1;
    utils::rational metre(4);
    utils::rational filled; // of the bar the last measure ended
    bool openEnd = false;   // the last measure's right end has no repeat or ending
    for (pugi::xml_node measure = part.child("measure"); measure;
         measure = measure.next_sibling("measure")) {
        bool openStart = true;
        bool closedEnd = false;
        long long position = 0;
        long long longest = 0;
        for (pugi::xml_node child : measure.children()) {
            const std::string name = child.name();
            position = positionAfter(child, name, position);
            if (name == "attributes") {
                if (child.child("divisions"))
                    divisions = childInt(child, "divisions", divisions, 1, 1 << 16);
                if (pugi::xml_node t = child.child("time")) {
                    if (const std::optional<TimeSignature> ts = readTime(t))
                        metre = ts->duration();
                }
            } else if (name == "barline") {
                const bool marked = child.child("repeat") || child.child("ending");
                if (std::string(child.attribute("location").value()) == "left")
                    openStart = openStart && !marked;
                else
                    closedEnd = closedEnd || marked;
            }
            longest = std::max(longest, position);
        }
        const utils::rational length(int(std::min(longest, 1LL << 20)), divisions);
        const bool implicit = std::string(measure.attribute("implicit").value()) == "yes";
        if (!m_places.empty() && implicit && openEnd && openStart && filled > 0 && filled < metre &&
            !(metre < filled + length)) {
            m_places.push_back({m_places.back().bar, filled});
            filled = filled + length;
        } else {
            m_places.push_back({m_places.empty() ? 0 : m_places.back().bar + 1, 0});
            filled = length;
        }
        openEnd = !closedEnd;
    }
}

int MusicXmlReader::barOfMeasure(int measure) const
{
    if (m_places.empty())
        return measure;
    const int last = int(m_places.size()) - 1;
    return measure <= last ? m_places[std::size_t(measure)].bar
                           : m_places.back().bar + measure - last;
}

bool MusicXmlReader::continuesBar(int measure) const
{
    return measure > 0 && measure < int(m_places.size()) &&
           m_places[std::size_t(measure)].bar == m_places[std::size_t(measure) - 1].bar;
}

utils::rational MusicXmlReader::measureStart(int measure) const
{
    return continuesBar(measure) ? m_places[std::size_t(measure)].start : utils::rational(0);
}

void MusicXmlReader::readMasterBars(const std::vector<pugi::xml_node>& parts, int count)
{
    m_score.insertBars(0, barOfMeasure(count - 1) + 1);

    // Metre and key follow the first part. They belong to a bar when written at its start (for
    // the key, of the first staff); written later in the bar they start with the next one.
    MasterTrack* master = m_score.masterTrack();
    TimeSignature time;
    KeySignature key;
    bool freeTime = false;
    int bar = 0;
    int index = 0;
    for (pugi::xml_node measure : parts[0].children("measure")) {
        bar = barOfMeasure(index);
        std::optional<TimeSignature> nextTime;
        std::optional<KeySignature> nextKey;
        std::optional<bool> nextFree;
        // In the divisions of each element, enough to tell 0 apart; a measure that continues
        // a bar starts inside it.
        long long position = continuesBar(index++) ? 1 : 0;
        for (pugi::xml_node child : measure.children()) {
            const std::string name = child.name();
            if (name == "note" && !child.child("chord") && !child.child("grace")) {
                position += childInt(child, "duration", 0, 0, 1 << 20);
            } else if (name == "forward") {
                position += childInt(child, "duration", 0, 0, 1 << 20);
            } else if (name == "backup") {
                position = std::max(0LL, position - childInt(child, "duration", 0, 0, 1 << 20));
            } else if (name == "attributes") {
                const bool atStart = position == 0;
                if (pugi::xml_node t = child.child("time")) {
                    std::optional<TimeSignature> ts;
                    const bool senza = bool(t.child("senza-misura"));
                    if (!senza)
                        ts = readTime(t);
                    if (atStart) {
                        if (ts)
                            time = *ts;
                        freeTime = senza || (!ts && freeTime);
                    } else {
                        nextTime = ts;
                        if (senza || ts)
                            nextFree = senza;
                    }
                }
            }
        }
        master->setTimeSignature(bar, bar, time);
        if (freeTime)
            master->masterBar(bar)->setFreeTime(true);
        if (nextTime)
            time = *nextTime;
        if (nextFree)
            freeTime = *nextFree;
        ++bar;
    }
    for (; bar < m_score.barCount(); ++bar)
        master->setTimeSignature(bar, bar, time);
}

int MusicXmlReader::firstTranspose(const pugi::xml_node& part)
{
    for (pugi::xml_node measure : part.children("measure")) {
        if (pugi::xml_node t = measure.child("attributes").child("transpose"))
            return childInt(t, "chromatic", 0, -48, 48) +
                   12 * childInt(t, "octave-change", 0, -4, 4);
    }
    return 0;
}

void MusicXmlReader::readMasterKeys(const pugi::xml_node& part, int count, int chromatic)
{
    // A key belongs to a bar when written at its start (for the first staff); written later in
    // the bar it starts with the next one.
    MasterTrack* master = m_score.masterTrack();
    KeySignature key;
    int bar = 0;
    const auto concert = [chromatic](const KeySignature& written) {
        if (chromatic == 0)
            return written;
        // Sounding chromatic semitones away: seven sharps per semitone, at most six accidentals.
        const int shifted = written.getNbAccidentals() + 7 * chromatic;
        return KeySignature(((shifted % 12) + 12 + 6) % 12 - 6, written.isMinor());
    };
    int index = 0;
    for (pugi::xml_node measure = part.child("measure"); measure && barOfMeasure(index) < count;
         measure = measure.next_sibling("measure"), ++index) {
        bar = barOfMeasure(index);
        std::optional<KeySignature> nextKey;
        long long position = continuesBar(index) ? 1 : 0;
        for (pugi::xml_node child : measure.children()) {
            const std::string name = child.name();
            position = positionAfter(child, name, position);
            if (name == "attributes") {
                for (pugi::xml_node k : child.children("key")) {
                    if (k.attribute("number").as_int(1) != 1 || !k.child("fifths"))
                        continue;
                    const KeySignature ks = concert(KeySignature(childInt(k, "fifths", 0, -7, 7),
                                                                 childText(k, "mode") == "minor"));
                    (position == 0 ? key : nextKey.emplace()) = ks;
                }
            }
        }
        master->setKeySignature(bar, bar, key);
        if (nextKey)
            key = *nextKey;
        ++bar;
    }
    for (; bar < count; ++bar)
        master->setKeySignature(bar, bar, key);
}

std::optional<TimeSignature> MusicXmlReader::readTime(const pugi::xml_node& time)
{
    // Pairs of beats and beat-type add up; a numerator such as "3+2" adds up too.
    utils::rational length;
    int denominator = 1;
    int numerator = 0;
    bool any = false;
    for (pugi::xml_node child : time.children()) {
        const std::string name = child.name();
        if (name == "beats") {
            const std::string text = child.child_value();
            std::size_t start = 0;
            while (start <= text.size()) {
                const std::size_t plus = text.find('+', start);
                numerator += textInt(text.substr(start, plus - start).c_str(), 0, 0, 64);
                if (plus == std::string::npos)
                    break;
                start = plus + 1;
            }
        } else if (name == "beat-type") {
            const int type = childInt(child, nullptr, 4, 1, 64);
            if (!TimeSignature::isValid(1, type))
                return std::nullopt;
            length += utils::rational(numerator * 4, type);
            denominator = std::max(denominator, type);
            numerator = 0;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    const utils::rational total = length * utils::rational(denominator, 4);
    if (total.denominator() != 1 || !TimeSignature::isValid(total.numerator(), denominator))
        return std::nullopt;
    // The symbols stand for 4/4 and 2/2 only.
    const std::string symbol = time.attribute("symbol").value();
    const int n = total.numerator();
    auto sym = TimeSignature::Symbol::None;
    if (symbol == "common" && n == 4 && denominator == 4)
        sym = TimeSignature::Symbol::Common;
    else if (symbol == "cut" && n == 2 && denominator == 2)
        sym = TimeSignature::Symbol::Cut;
    return TimeSignature(n, denominator, sym);
}

Track* MusicXmlReader::createTrack(const PartInfo& info, const PartKind& kind)
{
    const std::string naming = info.name + " " + info.instrumentName;
    std::string id;
    if (kind.drums)
        id = "drums";
    else if (kind.stringed && !kind.tuning.empty())
        id = stringedInstrumentId(int(kind.tuning.size()), naming);
    else if (kind.stringed || kind.frettedStrings > 0)
        id = frettedInstrumentId(info.midiProgram, naming, info.instrumentSound,
                                 kind.frettedStrings > 0 ? kind.frettedStrings
                                 : kind.tabLines > 0     ? kind.tabLines
                                                         : 6);
    if (id.empty())
        id = pitchedInstrumentId(info.midiProgram, naming, info.instrumentSound, kind.sung);
    Track* track = m_score.addTrack(id, info.name);
    if (!track)
        KV_THROW("Cannot create a track for part \"" + quotedDetail(info.name) + "\"");
    track->setShortName(info.shortName);
    if (kind.stringed && !kind.tuning.empty() && track->isStringed()) {
        track->setTuning(GuitarTuning(kind.tuning));
        track->setCapoFret(kind.capo);
    }
    // A part shows the staves it writes: a staff with the TAB clef alone shows tablature
    // alone; a part that gives no strings (its frets would be made up) notation alone.
    if (!track->isStringed() || !kind.stringed || kind.side == PartKind::NotationSide)
        track->setTablature(false);
    else if (kind.tabClef && (kind.staves == 1 || kind.side == PartKind::TablatureSide))
        track->setStandardNotation(false);
    track->setNameHidden(info.nameHidden);
    track->setStaffCount(staffCount(kind));
    m_budget.chargeBars(*track);
    return track;
}

bool MusicXmlReader::WrittenNote::operator<(const WrittenNote& other) const
{
    if (measure != other.measure)
        return measure < other.measure;
    if (start != other.start)
        return start < other.start;
    if (pitch != other.pitch)
        return pitch < other.pitch;
    return length < other.length;
}

std::vector<MusicXmlReader::WrittenNote> MusicXmlReader::writtenNotes(const pugi::xml_node& part,
                                                                      int staff, WrittenKind kind)
{
    std::vector<WrittenNote> notes;
    int transpose = 0;
    int divisions = 1;
    int index = 0;
    for (pugi::xml_node measure = part.child("measure"); measure;
         measure = measure.next_sibling("measure"), ++index) {
        utils::rational position;
        utils::rational lastStart;
        for (pugi::xml_node child : measure.children()) {
            const std::string name = child.name();
            const auto length = [&] {
                return utils::rational(childInt(child, "duration", 0, 0, 1 << 20), divisions);
            };
            // Exact while the sum has a denominator of a real file, else on the divisions.
            const auto sum = [&](const utils::rational& a, const utils::rational& b) {
                const long long x = a.denominator();
                const long long y = b.denominator();
                if (x / std::gcd(x, y) * y <= (1LL << 20))
                    return std::clamp(a + b, utils::rational(0), utils::rational(MaxBarLength));
                return utils::rational(
                    int(std::clamp(std::llround((a.toDouble() + b.toDouble()) * divisions), 0LL,
                                   (long long)MaxBarLength * divisions)),
                    divisions);
            };
            if (name == "attributes") {
                if (child.child("divisions"))
                    divisions = childInt(child, "divisions", divisions, 1, 1 << 16);
                if (pugi::xml_node t = child.child("transpose"))
                    transpose = childInt(t, "chromatic", 0, -48, 48) +
                                12 * childInt(t, "octave-change", 0, -4, 4);
            } else if (name == "backup") {
                position = sum(position, -length());
            } else if (name == "forward") {
                position = sum(position, length());
            } else if (name == "note" && !child.child("grace")) {
                const bool chord = bool(child.child("chord"));
                const utils::rational start = chord ? lastStart : position;
                if (!chord) {
                    lastStart = position;
                    position = sum(position, length());
                }
                const int on = childInt(child, "staff", 1, 1, 16);
                if ((staff > 0 && on != staff) || (staff < 0 && on == -staff) || child.child("cue"))
                    continue;
                const utils::rational end = sum(start, length());
                if (kind == WrittenRests) {
                    if (child.child("rest"))
                        notes.push_back({index, start, length(), 0, end});
                    continue;
                }
                const pugi::xml_node pitch = child.child("pitch");
                const int step = stepSemitone(childText(pitch, "step"));
                if (pitch && step >= 0)
                    notes.push_back({index, start, length(),
                                     (childInt(pitch, "octave", 4, 0, 9) + 1) * 12 + step +
                                         childInt(pitch, "alter", 0, -MaxAlter, MaxAlter) +
                                         transpose,
                                     end});
            }
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

bool MusicXmlReader::sameNotes(const std::vector<WrittenNote>& a, const std::vector<WrittenNote>& b)
{
    if (a.size() != b.size())
        return false;
    if (a.empty())
        return true;
    const int shift = b[0].pitch - a[0].pitch;
    if (shift % 12 != 0)
        return false;
    for (std::size_t n = 0; n < a.size(); ++n) {
        if (a[n].measure != b[n].measure || a[n].start != b[n].start ||
            a[n].length != b[n].length || b[n].pitch - a[n].pitch != shift)
            return false;
    }
    return true;
}

bool MusicXmlReader::restsMeetNotes(const std::vector<WrittenNote>& rests,
                                    const std::vector<WrittenNote>& notes)
{
    std::size_t next = 0; // the first note that starts at or after the rest
    int reachMeasure = -1;
    utils::rational reach; // the latest end of the notes before `next` in reachMeasure
    for (const WrittenNote& rest : rests) {
        for (; next < notes.size() &&
               (notes[next].measure < rest.measure ||
                (notes[next].measure == rest.measure && notes[next].start < rest.start));
             ++next) {
            if (notes[next].measure != reachMeasure) {
                reachMeasure = notes[next].measure;
                reach = 0;
            }
            reach = std::max(reach, notes[next].end);
        }
        if (reachMeasure == rest.measure && rest.start < reach)
            return true;
        if (next < notes.size() && notes[next].measure == rest.measure &&
            notes[next].start < rest.end)
            return true;
    }
    return false;
}

bool MusicXmlReader::tablatureDiffers(const pugi::xml_node& part, const PartKind& kind)
{
    if (kind.tabStaff == 0 || kind.staves < 2)
        return false;
    const std::vector<WrittenNote> notation = writtenNotes(part, -kind.tabStaff);
    const std::vector<WrittenNote> tablature = writtenNotes(part, kind.tabStaff);
    if (!notation.empty())
        return !sameNotes(notation, tablature);
    // A notation staff that writes nothing loses nothing when the tablature shows it; one that
    // writes rests where the tablature has notes says that it is silent there.
    return restsMeetNotes(writtenNotes(part, -kind.tabStaff, WrittenRests), tablature);
}

std::vector<int> MusicXmlReader::foldedParts(const std::vector<pugi::xml_node>& parts,
                                             const std::vector<PartKind>& kinds,
                                             const std::vector<PartInfo>& infos)
{
    std::vector<int> folded(parts.size(), -1);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const PartKind& notation = kinds[i];
        const PartKind& tab = kinds[i + 1];
        if (folded[i] >= 0 || notation.drums || notation.stringed || !tab.stringed ||
            !tab.tabClef || tab.staves != 1)
            continue;
        const std::vector<int>& a = infos[i].groups;
        const std::vector<int>& b = infos[i + 1].groups;
        if (std::none_of(a.begin(), a.end(),
                         [&](int g) { return std::find(b.begin(), b.end(), g) != b.end(); }))
            continue;
        // The same notes in the same rhythm, written in the same or another octave throughout.
        const std::vector<WrittenNote> written = writtenNotes(parts[i], 0);
        if (!written.empty() && sameNotes(written, writtenNotes(parts[i + 1], 0)))
            folded[i] = int(i + 1);
    }
    return folded;
}

std::vector<int> MusicXmlReader::bracedParts(const std::vector<pugi::xml_node>& parts,
                                             const std::vector<PartKind>& kinds,
                                             const std::vector<PartInfo>& infos)
{
    std::vector<int> braced(parts.size(), -1);
    // The hands of one player: a keyboard or a harp, as far as the file tells, never a voice. Two
    // violins of a trio sonata or two sung parts under a brace stay parts of their own.
    const auto oneHand = [&](std::size_t i) {
        const PartInfo& info = infos[i];
        if (kinds[i].sung)
            return false;
        const std::string& sound = info.instrumentSound;
        if (!sound.empty())
            return sound.rfind("keyboard.", 0) == 0 || sound.rfind("pluck.harp", 0) == 0;
        // Pianos, chromatic percussion and organs, and the harp.
        return info.midiProgram < 24 || info.midiProgram == 46;
    };
    const auto plain = [&](std::size_t i) {
        const PartKind& k = kinds[i];
        return !k.drums && !k.stringed && !k.tabClef && k.tabStaff == 0 && k.staves == 1 &&
               oneHand(i);
    };
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const int group = infos[i].braceGroup;
        if (group == 0 || infos[i + 1].braceGroup != group ||
            (i > 0 && infos[i - 1].braceGroup == group) ||
            (i + 2 < parts.size() && infos[i + 2].braceGroup == group))
            continue;
        if (!plain(i) || !plain(i + 1) || firstTranspose(parts[i]) != firstTranspose(parts[i + 1]))
            continue;
        braced[i + 1] = int(i);
        ++i;
    }
    return braced;
}

utils::rational MusicXmlReader::toOffset(long long divisions, const PartState& state) const
{
    // Offsets of a bar are far below the 32-bit range; clamp anything else.
    const long long bounded = std::clamp(divisions, -(1LL << 20), 1LL << 20);
    return utils::rational(int(bounded), state.divisions);
}

utils::rational MusicXmlReader::advance(const utils::rational& position,
                                        const utils::rational& delta, const PartState& state) const
{
    const long long a = position.denominator();
    const long long b = delta.denominator();
    utils::rational sum;
    if (a / std::gcd(a, b) * b <= (1LL << 20))
        sum = position + delta;
    else
        sum = utils::rational(
            int(std::clamp(std::llround((position.toDouble() + delta.toDouble()) * state.divisions),
                           -(1LL << 30), 1LL << 30)),
            state.divisions);
    return std::clamp(sum, utils::rational(0), utils::rational(MaxBarLength));
}

int MusicXmlReader::modelStaff(int xmlStaff, const PartState& state) const
{
    const PartKind& kind = state.kind;
    if (kind.tabStaff > 0 && kind.side != PartKind::NotationSide)
        return state.firstStaff;
    // The notation side of a part has no staff for the tablature.
    const int staff =
        kind.side == PartKind::NotationSide && xmlStaff > kind.tabStaff ? xmlStaff - 1 : xmlStaff;
    return state.firstStaff + std::clamp(staff - 1, 0, state.ownStaves - 1);
}

bool MusicXmlReader::readsStaff(int xmlStaff, const PartKind& kind)
{
    if (kind.tabStaff == 0 || kind.staves < 2)
        return true;
    // A notation staff read with its tablature repeats the tablature's notes.
    return (xmlStaff == kind.tabStaff) != (kind.side == PartKind::NotationSide);
}

void MusicXmlReader::readAttributes(const pugi::xml_node& attributes, PartState& state, int bar,
                                    const utils::rational& position)
{
    if (attributes.child("divisions"))
        state.divisions = childInt(attributes, "divisions", state.divisions, 1, 1 << 16);
    if (pugi::xml_node transpose = attributes.child("transpose"))
        state.transpose = childInt(transpose, "chromatic", 0, -48, 48) +
                          12 * childInt(transpose, "octave-change", 0, -4, 4);
    // A part read as two tracks leaves to each the attributes of the other's staves.
    const auto otherSide = [&state](const pugi::xml_node& element, const char* numberName) {
        const pugi::xml_attribute number = element.attribute(numberName);
        return state.kind.side != PartKind::BothSides && number &&
               !readsStaff(attributeInt(number, 1, 1, MaxStaffNumber), state.kind);
    };
    for (pugi::xml_node details : attributes.children("staff-details")) {
        if (otherSide(details, "number"))
            continue;
        const int staff =
            modelStaff(attributeInt(details.attribute("number"), 1, 1, MaxStaffNumber), state);
        if (details.child("staff-lines") && state.kind.tabStaff == 0)
            state.lineChanges[staff][bar] = childInt(details, "staff-lines", 5, 1, 5);
        // Without a number, the details hold for every staff of the part.
        if (const pugi::xml_attribute printed = details.attribute("print-object")) {
            const bool hidden = std::string_view(printed.value()) == "no";
            if (details.attribute("number")) {
                state.hiddenChanges[staff][bar] = hidden;
            } else {
                for (int own = 0; own < state.ownStaves; ++own)
                    state.hiddenChanges[state.firstStaff + own][bar] = hidden;
            }
        }
    }
    // A key written after the bar's first note starts with the next bar.
    const int keyBar = state.notesInBar ? bar + 1 : bar;
    for (pugi::xml_node k : attributes.children("key")) {
        if (!k.child("fifths"))
            continue;
        const KeySignature key(childInt(k, "fifths", 0, -7, 7), childText(k, "mode") == "minor");
        // Without a number, the key holds for every staff of the part.
        const int number = attributeInt(k.attribute("number"), 0, 1, MaxStaffNumber);
        if (otherSide(k, "number"))
            continue;
        for (int staff = state.firstStaff; staff < state.firstStaff + state.ownStaves; ++staff) {
            if (number == 0 || modelStaff(number, state) == staff)
                state.keyChanges[staff][keyBar] = key;
        }
    }
    for (pugi::xml_node style : attributes.children("measure-style")) {
        if (pugi::xml_node slash = style.child("slash")) {
            if (otherSide(style, "number"))
                continue;
            const int staff =
                modelStaff(attributeInt(style.attribute("number"), 1, 1, MaxStaffNumber), state);
            const bool on = std::string(slash.attribute("type").value()) == "start";
            state.slashStyle[staff] = on;
            // Without stems a bar shows one slash a beat: of the slash type the file names,
            // else of the time signature's beat (a dotted one in compound time).
            utils::rational unit = typeLength(childText(slash, "slash-type"));
            if (unit == 0) {
                const MasterBar* master = m_score.masterTrack()->masterBar(bar);
                const TimeSignature time = master ? master->timeSignature() : TimeSignature();
                const bool compound =
                    time.numerator() % 3 == 0 && time.numerator() > 3 && time.denominator() >= 8;
                unit = utils::rational(compound ? 12 : 4, time.denominator());
            }
            const bool stems = std::string(slash.attribute("use-stems").value()) == "yes";
            state.stemlessSlash[staff] = on && !stems ? unit : utils::rational(0);
        }
    }
    for (pugi::xml_node clef : attributes.children("clef")) {
        const int number = attributeInt(clef.attribute("number"), 1, 1, MaxStaffNumber);
        const std::string sign = childText(clef, "sign");
        // A tablature staff is drawn from the track's strings: a clef written for it changes
        // nothing, and a track of the tablature alone takes no clef of the notation's.
        const PartKind& kind = state.kind;
        if ((sign == "TAB" && kind.tabStaff > 0) || (kind.tabClef && number == kind.tabStaff) ||
            kind.side == PartKind::TablatureSide)
            continue;
        int octave = childInt(clef, "clef-octave-change", 0, -2, 2);
        // An instrument written an octave above its sound (a guitar) writes that octave
        // itself: its octave clef reads as the plain one.
        if (octave * 12 == -state.track->instrument()->notationTransposition())
            octave = 0;
        const int model = clefOf(sign, childInt(clef, "line", 0, 0, 5), octave);
        // A clef at the bar's start is the bar's; one inside the bar takes over from there
        // and holds from the next bar on. fillClefs() carries it to the next change.
        const std::size_t staff = std::size_t(modelStaff(number, state));
        if (position == utils::rational(0)) {
            state.clefChanges[staff][bar] = model;
            continue;
        }
        std::vector<Bar::ClefChange>& inBar = state.midBarClefs[staff][bar];
        const auto at = std::find_if(inBar.begin(), inBar.end(), [&](const Bar::ClefChange& c) {
            return !(c.offset < position);
        });
        if (at != inBar.end() && at->offset == position)
            at->clef = model;
        else
            inBar.insert(at, {position, model});
        state.clefChanges[staff][bar + 1] = model;
    }
}

namespace {

// Calls set(bar, value) for every bar from the first change on with the value in force there.
template <typename T, typename F>
void carry(const std::map<int, T>& changes, int barCount, F set)
{
    if (changes.empty())
        return;
    auto next = changes.begin();
    T value = next->second;
    for (int bar = next->first; bar < barCount; ++bar) {
        if (next != changes.end() && next->first == bar)
            value = (next++)->second;
        set(bar, value);
    }
}

} // namespace

void MusicXmlReader::fillClefs(PartState& state)
{
    Track& track = *state.track;
    for (int staff = state.firstStaff; staff < state.firstStaff + state.ownStaves; ++staff) {
        carry(state.clefChanges[staff], track.barCount(),
              [&](int bar, int clef) { track.bar(bar, staff)->setClef(clef); });
        // A change stands before the first beat at or after it; one after the bar's last beat
        // only announces the next bar's clef.
        for (const auto& [bar, changes] : state.midBarClefs[staff]) {
            Bar* b = track.bar(bar, staff);
            if (!b)
                continue;
            const std::set<utils::rational> offsets = b->beatDrawingOffsets();
            std::vector<Bar::ClefChange> placed;
            for (const Bar::ClefChange& c : changes) {
                const auto at = offsets.lower_bound(c.offset);
                if (at == offsets.end() || *at == utils::rational(0))
                    continue;
                if (!placed.empty() && placed.back().offset == *at)
                    placed.back().clef = c.clef;
                else
                    placed.push_back({*at, c.clef});
            }
            b->setClefChanges(placed);
        }
        carry(state.lineChanges[staff], track.barCount(),
              [&](int bar, int lines) { track.bar(bar, staff)->setLineCount(lines); });
        carry(state.hiddenChanges[staff], track.barCount(), [&](int bar, bool hidden) {
            if (hidden)
                track.bar(bar, staff)->setAttribute(attr::BarStaffHidden, utils::Variant(1));
        });
        // A key other than the one the master key and the transposition give is the staff's
        // own: another spelling of it, or a staff of a part that writes its own key.
        carry(state.keyChanges[staff], track.barCount(), [&](int bar, const KeySignature& key) {
            Bar* b = track.bar(bar, staff);
            if (!(key == Music::keySignatureForBar(b)))
                b->setWrittenKey(key);
        });
    }
}

Track* MusicXmlReader::readPart(const pugi::xml_node& part, const PartInfo& info,
                                const PartKind& kind, Track* into)
{
    PartState state;
    state.kind = kind;
    if (into) {
        state.firstStaff = into->staffCount();
        state.ownStaves = 1;
        into->setStaffCount(state.firstStaff + 1);
        // The bars of the new staff, at the weight a track's bars have.
        m_budget.chargeBeats(*into, 3LL * into->barCount());
        state.track = into;
    } else {
        state.track = createTrack(info, state.kind);
        state.ownStaves = state.track->staffCount();
    }
    // The notation is written as the file writes it: above the sounding pitch by the part's
    // first transposition, less what the instrument writes by itself.
    if (const int transpose = firstTranspose(part); transpose != 0 && !kind.drums && !into) {
        const int written = -transpose - state.track->instrument()->notationTransposition();
        state.track->setStandardNotationSounding({{}, std::clamp(written, -48, 48)});
    }
    m_unpitchedKeys = info.unpitchedKeys;
    // Notes before the first divisions (a contradictory file) use the part's first value.
    for (pugi::xml_node measure : part.children("measure")) {
        if (pugi::xml_node d = measure.child("attributes").child("divisions")) {
            state.divisions = childInt(d, nullptr, 1, 1, 1 << 16);
            break;
        }
    }

    int bar = -1;
    int index = 0;
    const int barCount = m_score.barCount();
    // Marks and spans are applied once their bar is whole, after a measure that continues it.
    std::vector<PendingMark> marks;
    for (pugi::xml_node measure = part.child("measure"); measure && barOfMeasure(index) < barCount;
         measure = measure.next_sibling("measure"), ++index) {
        const bool continues = continuesBar(index);
        if (!continues && bar >= 0) {
            // What stands after the bar's last beat is left for the next bar.
            applyMarks(state, bar, marks);
            applySpans(state, bar);
        }
        bar = barOfMeasure(index);
        if (!continues) {
            if (state.endingMask != 0)
                m_score.masterTrack()->masterBar(bar)->setAlternateEndingMask(state.endingMask);
            for (StaffVoices& voices : state.voices) {
                voices.inBar.clear();
                std::fill(std::begin(voices.fileEnd), std::end(voices.fileEnd), utils::rational());
            }
            std::fill(std::begin(state.chordBeats), std::end(state.chordBeats), nullptr);
            state.notesInBar = false;
        }
        // A slur stop written before its start waits for the end of its measure.
        state.earlySlurStops.clear();
        utils::rational position = measureStart(index);
        utils::rational lastStart = position;
        for (pugi::xml_node child : measure.children()) {
            const std::string name = child.name();
            if (name == "note") {
                const bool chord = bool(child.child("chord"));
                const bool grace = bool(child.child("grace"));
                const utils::rational start = chord ? lastStart : position;
                const utils::rational length = noteLength(child, state, bar);
                readNote(child, state, bar, start, length);
                state.notesInBar = true;
                if (!chord)
                    lastStart = start;
                if (!chord && !grace)
                    position = advance(start, length, state);
            } else if (name == "backup") {
                position = advance(
                    position, -toOffset(childInt(child, "duration", 0, 0, 1 << 20), state), state);
            } else if (name == "forward") {
                position = advance(
                    position, toOffset(childInt(child, "duration", 0, 0, 1 << 20), state), state);
            } else if (name == "attributes") {
                readAttributes(child, state, bar, position);
            } else if (name == "direction") {
                readDirection(child, state, bar, position, marks);
            } else if (name == "harmony") {
                readHarmony(child, state, bar, position, marks);
            } else if (name == "barline") {
                readBarline(child, state, bar);
            } else if (name == "sound") {
                readSound(child, bar, position);
            }
        }
    }
    if (bar >= 0) {
        applyMarks(state, bar, marks);
        applySpans(state, bar);
    }
    fillClefs(state);
    return state.track;
}

} // namespace kv
