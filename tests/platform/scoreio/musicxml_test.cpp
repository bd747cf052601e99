/*
 * Tests the MusicXML import of scores from outside, by building small files as strings and reading
 * back the score that comes out. The text helpers assemble XML, the fixture's load() feeds it
 * through kv::Score::load(), and the tests then walk track, bar, voice, beat and note, or compare
 * the message of the CoreException that refused the bytes. A second group packs the same XML into
 * ZIP archives byte by byte, so that headers, counts and checksums can be set to chosen values.
 * Larger tests use tables of cases, traced by name, and compare compact text layouts, size limits
 * and load warnings. The importers must be registered before the first load, which the fixture
 * does once for the suite.
 */
#include "filesystem/memorystream.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/core.h"
#include "kv/coreexception.h"
#include "kv/importer.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoredump.h"
#include "kv/scoreio.h"
#include "kv/track.h"
#include "kv/voice.h"

#include "filesystem/containerfilesystem.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Wraps a fragment into a one-part partwise score. Measure 1 is opened here but not closed:
// `measures` has to end with its own "</measure>", which lets a caller close the first measure and
// append more. A custom `partList` must still declare the id P1, since the part body refers to it.
std::string
part(const std::string& attributes, const std::string& measures,
     const std::string& partList = "<score-part id=\"P1\"><part-name>Lead</part-name></score-part>")
{
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>" + partList +
           "</part-list><part id=\"P1\"><measure number=\"1\"><attributes>" + attributes +
           "</attributes>" + measures + "</part></score-partwise>";
}

const char* guitarAttributes =
    "<divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
    "<staff-details><staff-lines>6</staff-lines>"
    "<staff-tuning "
    "line=\"1\"><tuning-step>E</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>"
    "<staff-tuning "
    "line=\"2\"><tuning-step>A</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>"
    "<staff-tuning "
    "line=\"3\"><tuning-step>D</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>"
    "<staff-tuning "
    "line=\"4\"><tuning-step>G</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>"
    "<staff-tuning "
    "line=\"5\"><tuning-step>B</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>"
    "<staff-tuning "
    "line=\"6\"><tuning-step>E</tuning-step><tuning-octave>4</tuning-octave></staff-tuning>"
    "<capo>2</capo></staff-details>";

// Builds one pitched note from a letter and an octave, such as "C4"; there is no room for an
// alteration, so tests that need one write the XML themselves. `extra` is placed after <type>
// whatever it holds, even a <chord/> or a <voice>, so tests that pass those rely on the reader
// accepting them there.
std::string note(const std::string& pitch, int duration, const std::string& type,
                 const std::string& extra = {})
{
    // The first character is the step and the rest is copied as the octave unchecked, so a pitch
    // like "C#4" would write "#4" as the octave.
    return "<note><pitch><step>" + pitch.substr(0, 1) + "</step><octave>" + pitch.substr(1) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration><type>" + type +
           "</type>" + extra + "</note>";
}

// Shared loading helpers. The fixture keeps no score between tests: each load() returns a fresh
// one owned by the caller, so the tests don't depend on the order they run in.
class MusicXml : public ::testing::Test
{
protected:
    // Runs once before the suite's first test. Score::load() is given bytes and no format name, so
    // the importers that recognise them have to be in place by then.
    static void SetUpTestSuite() { kv::registerScoreImporters(); }

    // Loads into a new score and lets a CoreException pass to the caller, the half-filled score
    // being freed on the way out. The stream is a local, so it exists just for the duration of the
    // load.
    std::unique_ptr<kv::Score> load(const QByteArray& bytes)
    {
        auto score = std::make_unique<kv::Score>();
        filesystem::MemoryStream stream(bytes, false);
        score->load(stream);
        return score;
    }
    // Converts by length, so bytes such as those of a ZIP signature survive in a std::string. Pass
    // a typed string: a bare literal converts equally well to QByteArray and std::string, and the
    // call would be ambiguous.
    std::unique_ptr<kv::Score> load(const std::string& text)
    {
        return load(QByteArray::fromStdString(text));
    }
    // Why the bytes are refused; "accepted" when they load.
    std::string refusal(const QByteArray& bytes)
    {
        // A CoreException is the one failure turned into text. An exception of another type
        // escapes and fails the test, which separates a deliberate refusal from an accident.
        try {
            load(bytes);
            return "accepted";
        } catch (const kv::CoreException& e) {
            return e.what();
        }
    }
};

// The importers are looked up by position, so this pins the order of registration as well as the
// count. Registering again must leave both unchanged, because the fixture has already done it
// once.
TEST_F(MusicXml, ImportersAreRegisteredWithTheirCodes)
{
    kv::registerScoreImporters(); // twice: no duplicates
    kv::Core& core = kv::Core::instance();
    // An assertion and not an expectation, because the lines below index importers 0 to 2.
    ASSERT_EQ(core.importersCount(), 3);
    EXPECT_EQ(core.importer(0)->formatCode(), 0x6B767800u);
    EXPECT_EQ(core.importer(1)->formatCode(), 0x786D6C00u);
    EXPECT_EQ(core.importer(2)->formatCode(), 0x6D786C00u);
    EXPECT_EQ(core.importerVisibleExtensions(0), "*.kvx");
    EXPECT_EQ(core.importerVisibleExtensions(1), "*.xml *.musicxml");
    EXPECT_EQ(core.importerDescription(0), "Native score files");
}

TEST_F(MusicXml, APartsInstrumentComesFromItsSoundProgramNameAndLyrics)
{
    // "bass" names a stringed bass, the low member of other families and a choir's lowest voice;
    // the standard sound a file names, a sung program or lyrics tell them apart.
    const struct
    {
        const char* name;
        const char* instrument; // the <score-instrument> children
        const char* program;    // 1-based, "" for none
        bool lyrics;
        // The expected instrument id. A nullptr asks for less: whatever instrument was chosen, the
        // part must not be a stringed one, as for a plain "Bass" without further clues.
        const char* id;
    } cases[] = {
        {"Bass Guitar", "", "", false, "e-bass4"},
        {"Electric Bass", "", "", false, "e-bass4"},
        {"Bass", "", "", false, nullptr},
        {"Bassoon", "", "", false, nullptr},
        {"Contrabassoon", "", "", false, "piano"},
        {"Bass Clarinet", "", "", false, nullptr},
        {"Bass Trombone", "", "", false, nullptr},
        {"Bass Drum", "", "", false, nullptr},
        {"Contrabass", "", "", false, "cello"},
        {"Horn in Eb", "", "", false, "trumpet"},
        {"Tuba", "", "", false, "trumpet"},
        {"English Horn", "", "", false, "piano"},
        {"Bass Voice", "", "", false, "voice"},
        {"Bass",
         "<instrument-name>ARIA Player</instrument-name>"
         "<instrument-sound>voice.bass</instrument-sound>",
         "54", false, "voice"},
        {"Bass", "", "54", false, "voice"},
        {"Bass", "", "", true, "voice"},
        {"B.", "<instrument-sound>pluck.bass.electric</instrument-sound>", "1", false, "e-bass4"},
        {"Part 1", "<instrument-sound>pluck.guitar.nylon</instrument-sound>", "", false, "n-gtr6"},
        {"Violin 1", "<instrument-name>Acoustic Grand Piano</instrument-name>", "41", false,
         "violin"},
        {"Soprano", "<instrument-sound>voice.soprano</instrument-sound>", "1", true, "voice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.instrument + " " + c.program);
        std::string list = std::string("<score-part id=\"P1\"><part-name>") + c.name +
                           "</part-name><score-instrument id=\"P1-I1\">" + c.instrument +
                           "</score-instrument>";
        // Tests the first character, so an empty string leaves the whole <midi-instrument> element
        // out; that is a different input from a program with an empty value.
        if (*c.program)
            list += std::string("<midi-instrument id=\"P1-I1\"><midi-program>") + c.program +
                    "</midi-program></midi-instrument>";
        list += "</score-part>";
        // A single sung syllable on the one note of the part is enough to turn the plain "Bass"
        // row into a voice.
        const std::string lyric =
            c.lyrics ? "<lyric><syllabic>single</syllabic><text>Lord</text></lyric>" : "";
        auto score = load(
            part("<divisions>1</divisions>", note("C3", 4, "whole", lyric) + "</measure>", list));
        // With a nullptr id the chosen instrument is printed on failure, since the row itself
        // doesn't say what was picked.
        const std::string id = score->track(0)->instrument()->id();
        if (c.id)
            EXPECT_EQ(id, c.id);
        else
            EXPECT_FALSE(score->track(0)->isStringed()) << id;
    }
}

// Runs the same written D3 through names, programs and fret marks, and checks that the choice of
// instrument alters where the note is drawn but neither its pitch nor its clef.
TEST_F(MusicXml, OnlyAFileThatSaysSoMakesAPartABassGuitar)
{
    // D3 written in the bass clef: a singer or a keyboard keeps it there; a bass guitar writes an
    // octave above its sound and draws it as D4.
    const std::string fretted = "<notations><technical><string>1</string><fret>7</fret>"
                                "</technical></notations>";
    // "Bass" with program 1 stays a keyboard or singer, and the same row with a string and fret
    // becomes a bass guitar. The marks agree with the pitch: the highest string of a bass is G2,
    // MIDI 43, and fret 7 on it gives 43 + 7 = 50, the D3 of the test.
    const struct
    {
        const char* name;
        const char* program; // 1-based, "" for none
        std::string extra;   // inside the note
        bool bassGuitar;
    } cases[] = {
        {"Bass", "1", "", false},        {"Bass", "53", "", false},
        {"Bass", "", "", false},         {"Tenor", "1", "", false},
        {"Tenor Bass", "1", "", false},  {"Bass Guitar", "1", "", true},
        {"Electric Bass", "", "", true}, {"Bass", "34", "", true},
        {"Bass", "1", fretted, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.program + " " + c.extra);
        std::string list = std::string("<score-part id=\"P1\"><part-name>") + c.name +
                           "</part-name><score-instrument id=\"P1-I1\"><instrument-name>" + c.name +
                           "</instrument-name></score-instrument>";
        if (*c.program)
            list += std::string("<midi-instrument id=\"P1-I1\"><midi-program>") + c.program +
                    "</midi-program></midi-instrument>";
        list += "</score-part>";
        auto score = load(part("<divisions>1</divisions><clef><sign>F</sign><line>4</line></clef>",
                               note("D3", 4, "whole", c.extra) + "</measure>", list));
        // The track belongs to the score, so `score` has to outlive this pointer and those taken
        // from it below.
        const kv::Track* track = score->track(0);
        EXPECT_EQ(track->isStringed(), c.bassGuitar) << track->instrument()->id();
        // False in every row, the fretted one included: a string and fret on a note choose the
        // instrument, but a part written on an ordinary staff does not gain a tablature from them.
        EXPECT_EQ(track->hasTablature(), false);
        const kv::Bar* bar = track->bar(0);
        EXPECT_EQ(bar->clef(), kv::Bar::Bass);
        // Checked against null before use, because the reads below would otherwise crash the test
        // program instead of failing one test.
        const kv::Note* n = bar->voice(0)->beat(0)->note(0);
        ASSERT_NE(n, nullptr);
        // The sounding pitch, (3 + 1) * 12 + 2 = 50 for D3, which must not shift with the octave a
        // bass guitar is written in.
        EXPECT_EQ(n->pitch(), 50);
        // The middle line of the bass clef is D3; an octave up is seven steps higher.
        EXPECT_EQ(n->displayedStaffLine(), c.bassGuitar ? -3 : 4);
    }
}

// Separates two questions: what the track is called and whether that name is printed. The invented
// "Part 1" and a name marked print-object="no" both keep a usable name() while being hidden.
TEST_F(MusicXml, APartsNameIsPrintedOnlyWhereTheFileWritesIt)
{
    const struct
    {
        // Goes straight into <score-part>, so a row controls whether the name is present, empty,
        // abbreviated or marked as not printed.
        const char* names; // inside <score-part>
        const char* name;
        const char* shortName;
        bool hidden;
    } cases[] = {
        {"<part-name>Piano</part-name>", "Piano", "", false},
        {"<part-name>Piano</part-name><part-abbreviation>Pno.</part-abbreviation>", "Piano", "Pno.",
         false},
        {"<part-name print-object=\"no\">Bass</part-name>", "Bass", "", true},
        // A name made up for the player's lists is not printed.
        {"<part-name></part-name>", "Part 1", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        auto score = load(part("<divisions>1</divisions>", note("C4", 4, "whole") + "</measure>",
                               std::string("<score-part id=\"P1\">") + c.names + "</score-part>"));
        const kv::Track* track = score->track(0);
        EXPECT_EQ(track->name(), c.name);
        EXPECT_EQ(track->shortName(), c.shortName);
        EXPECT_EQ(track->isNameHidden(), c.hidden);
    }
}

// One bar holds a note for each technique, so a beat's index identifies the technique it tests.
// String numbers are turned round on the way in, and frets are counted from the capo.
TEST_F(MusicXml, TablatureTechniquesLandOnStringsAndFrets)
{
    // The durations add up to 2 + 2 + 1 + 1 + 2 = 8 divisions, four quarters. The grace note has
    // no <duration> and takes no time from the bar, but it still becomes a beat of its own.
    const std::string measure =
        note("D4", 2, "quarter",
             "<notations><technical><string>3</string><fret>5</fret>"
             "<hammer-on type=\"start\"/></technical></notations>") +
        note("E4", 2, "quarter",
             "<notations><technical><string>3</string><fret>7</fret>"
             "<bend><bend-alter>2</bend-alter></bend></technical></notations>") +
        note("E4", 1, "eighth",
             "<notations><technical><harmonic><natural/></harmonic><string>1</string>"
             "<fret>12</fret></technical><slide type=\"start\"/></notations>") +
        "<note><grace "
        "slash=\"yes\"/><pitch><step>E</step><octave>3</octave></pitch><type>eighth</type></note>" +
        note("E3", 1, "eighth") +
        "<note><rest/><duration>2</duration><type>quarter</type></note></measure>";
    auto score = load(part(guitarAttributes, measure));
    kv::Track* track = score->track(0);
    ASSERT_TRUE(track->isStringed());
    EXPECT_EQ(track->instrument()->id(), "e-gtr6");
    EXPECT_EQ(track->capoFret(), 2);
    kv::Voice* v = track->bar(0)->voice(0);
    // Two quarters, an eighth, the grace note, another eighth and the rest. The assertion guards
    // the indexes 0 to 5 used below.
    ASSERT_EQ(v->beatCount(), 6);
    kv::Note* hammer = v->beat(0)->note(0);
    // The model counts strings from the lowest, starting at 0, so the file's string s is 6 - s
    // here: string 3 is the G string, index 3. Fret 5 above the capo gives 55 + 2 + 5 = 62, which
    // is the written D4.
    EXPECT_EQ(hammer->string(), 3);
    EXPECT_EQ(hammer->fret(), 5);
    EXPECT_TRUE(hammer->isHopoOrigin());
    // The file gives bends in semitones and the model stores 50 units for each: <bend-alter> 2
    // becomes 100.
    EXPECT_EQ(v->beat(1)->note(0)->bend().destination, 100);
    kv::Note* harmonic = v->beat(2)->note(0);
    // The file's string 1 is the highest, index 6 - 1 = 5.
    EXPECT_EQ(harmonic->string(), 5);
    EXPECT_EQ(harmonic->harmonic().type, 0);
    EXPECT_TRUE(harmonic->isSlided());
    // It is the slash="yes" of the <grace> element that selects the acciaccatura.
    EXPECT_EQ(v->beat(3)->graceType(), kv::Beat::Acciaccatura);
    // No tablature: the lowest fret after the capo (E3 = D string, fret 2 - capo 2 = 0).
    EXPECT_EQ(v->beat(4)->note(0)->string(), 2);
    EXPECT_EQ(v->beat(4)->note(0)->fret(), 0);
    EXPECT_TRUE(v->beat(5)->isRest());
    // Four quarters although the voice has six beats, which shows that the grace beat adds nothing
    // to the length.
    EXPECT_EQ(v->totalLength(), utils::rational(4));
}

// Gives the importer measures whose durations do not fit the metre or each other, and checks that
// each voice still comes out as a gapless row of beats.
TEST_F(MusicXml, VoicesChordsAndContradictionsKeepBarsValid)
{
    const std::string attributes =
        "<divisions>1</divisions><time><beats>3</beats><beat-type>4</beat-type></time>";
    // The first voice holds a half-note chord and a whole note, 2 + 4 = 6 quarters in a 3/4 bar.
    // The <backup> of 9 reaches further back than the bar's start, and voice 2 must then begin at
    // 0, not at -3.
    const std::string measures =
        note("C4", 2, "half") + note("E4", 2, "half", "<chord/>") +
        // Overfull: a whole note in the last beat of a 3/4 bar grows the bar (free time).
        note("G4", 4, "whole") + "<backup><duration>9</duration></backup>" +
        "<note><pitch><step>C</step><octave>3</octave></pitch><duration>1</duration><voice>2</"
        "voice><type>quarter</type></note>"
        "<forward><duration>1</duration></forward>"
        "<note><pitch><step>D</step><octave>3</octave></pitch><duration>1</duration><voice>2</"
        "voice><type>quarter</type></note>"
        "</measure><measure number=\"2\"><note><rest "
        "measure=\"yes\"/><duration>3</duration></note></measure>";
    auto score = load(part(attributes, measures));
    kv::Bar* bar = score->track(0)->bar(0);
    ASSERT_EQ(bar->voice(0)->beatCount(), 2);
    // <chord/> joins E4 to the beat of C4, so the voice has two beats but three notes.
    EXPECT_EQ(bar->voice(0)->beat(0)->noteCount(), 2);
    EXPECT_EQ(bar->voice(0)->totalLength(), utils::rational(6));
    // The bar keeps its notes by growing to 6 quarters and being marked as free time, instead of
    // cutting the whole note down to what 3/4 leaves.
    EXPECT_TRUE(bar->masterBar()->hasFreeTime());
    EXPECT_EQ(bar->masterBar()->duration(), utils::rational(6));
    // C3, a rest made from the <forward>, and D3. Without that rest D3 would move up to offset 1.
    ASSERT_EQ(bar->voice(1)->beatCount(), 3);
    EXPECT_TRUE(bar->voice(1)->beat(1)->isRest());
    EXPECT_EQ(bar->voice(1)->beat(2)->soundingOffset(), utils::rational(2));
    // The measure rest has no <type>, so its length must come from its duration and the 3/4 metre:
    // three quarters, not the four of a whole rest.
    EXPECT_EQ(score->track(0)->bar(1)->voice(0)->totalLength(), utils::rational(3));
}

// Covers the marks that apply to all tracks at once, which end up on the master track and its bars
// and not in a voice.
TEST_F(MusicXml, MasterBarMarksFromBarlinesAndDirections)
{
    // Three bars: the first opens the repeat, the second carries the endings and closes it, the
    // third has the jump, the segno and a double barline. That last <barline> names no location,
    // which in MusicXML means the right side.
    const std::string measures =
        "<direction><direction-type><rehearsal>Verse</rehearsal></direction-type></direction>"
        "<direction><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>96</"
        "per-minute></metronome></direction-type><sound tempo=\"96\"/></direction>"
        "<barline location=\"left\"><repeat direction=\"forward\"/></barline>" +
        note("C4", 4, "whole") +
        "</measure><measure number=\"2\"><barline location=\"left\"><ending number=\"1, 2\" "
        "type=\"start\"/></barline>" +
        note("C4", 4, "whole") +
        "<barline location=\"right\"><ending number=\"1, 2\" type=\"stop\"/><repeat "
        "direction=\"backward\" times=\"3\"/></barline>"
        "</measure><measure number=\"3\"><direction><direction-type><words>D.S. al "
        "Coda</words></direction-type></direction>"
        "<direction><direction-type><segno/></direction-type></direction>" +
        note("C4", 4, "whole") + "<barline><bar-style>light-light</bar-style></barline></measure>";
    auto score = load(part("<divisions>1</divisions>", measures));
    kv::MasterTrack* m = score->masterTrack();
    // Guards the bar indexes 0 to 2 below.
    ASSERT_EQ(m->masterBarCount(), 3);
    ASSERT_TRUE(m->masterBar(0)->hasSection());
    EXPECT_EQ(m->masterBar(0)->section()->text, "Verse");
    EXPECT_TRUE(m->masterBar(0)->hasRepeatStart());
    EXPECT_DOUBLE_EQ(m->tempoValue(), 96.0);
    // Printed, because the file writes a <metronome> beside the <sound>; the sound by itself gives
    // a hidden tempo.
    EXPECT_TRUE(m->automations().automation(kv::Automation::Tempo, 0, 0.0)->isVisible());
    // One bit per ending, ending n at bit n - 1: "1, 2" is 1 + 2 = 3.
    EXPECT_EQ(m->masterBar(1)->alternateEndingMask(), 3u);
    EXPECT_EQ(m->masterBar(1)->repeatCount(), 3);
    // The file gives this jump as plain words, so it is found by reading the text and not from an
    // element of its own.
    EXPECT_TRUE(m->barHasDaSegnoAlCoda(2));
    EXPECT_TRUE(m->barHasSegno(2));
    EXPECT_TRUE(m->masterBar(2)->hasDoubleBar());
}

TEST_F(MusicXml, WordsStandOnTheSideTheFileWritesThem)
{
    // One beat per case; words on both sides of one beat share the usual side.
    const auto words = [](const std::string& placement, const std::string& text) {
        // Leaves the placement attribute out when the string is empty, which is how the "rit." row
        // tests a direction that says nothing about its side.
        return "<direction" + (placement.empty() ? "" : " placement=\"" + placement + "\"") +
               "><direction-type><words>" + text + "</words></direction-type></direction>";
    };
    const struct
    {
        std::string directions;
        std::string text;
        // Two directions over one beat are joined with a space. When their sides contradict each
        // other neither wins, and the joined text falls back to the usual side.
        int side;
    } cases[] = {
        {words("below", "cres."), "cres.", kv::Note::Below},
        {words("above", "dolce"), "dolce", kv::Note::Above},
        {words("", "rit."), "rit.", kv::Note::UsualSide},
        {words("above", "CHORUS") + words("below", "SOPRANO."), "CHORUS SOPRANO.",
         kv::Note::UsualSide},
    };
    // The rows become one measure, a quarter note after each row's directions, so row i belongs to
    // beat i.
    std::string measure;
    for (const auto& c : cases)
        measure += c.directions + note("A3", 1, "quarter");
    auto score = load(part("<divisions>1</divisions>", measure + "</measure>"));
    kv::Voice* v = score->track(0)->bar(0)->voice(0);
    // Ties beats to rows before the loop indexes both; a text that produced a beat of its own
    // would shift each later comparison.
    ASSERT_EQ(v->beatCount(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(v->beat(int(i))->freeText(), cases[i].text);
        EXPECT_EQ(v->beat(int(i))->textPlacement(), cases[i].side);
    }
}

// Checks that what stands before a note in the file attaches to that note's beat, and that a palm
// mute lasts from the start to the stop of its dashes.
TEST_F(MusicXml, WordsDynamicsLyricsAndChordNames)
{
    // The palm mute opens before the first quarter and its dashes stop after the second, so it
    // covers beats 0 and 1. The two directions after the stop both come before the half note, beat
    // 2.
    const std::string measures =
        "<harmony><root><root-step>A</root-step></root><kind>minor-seventh</kind></harmony>"
        "<direction><direction-type><words>P.M.</words></direction-type><direction-type><dashes "
        "type=\"start\"/></direction-type></direction>"
        "<direction><direction-type><dynamics><mf/></dynamics></direction-type></direction>" +
        note("A3", 1, "quarter",
             "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hel</text></lyric>") +
        note("A3", 1, "quarter",
             "<lyric number=\"1\"><syllabic>end</syllabic><text>lo</text></lyric>") +
        "<direction><direction-type><dashes type=\"stop\"/></direction-type></direction>"
        // Music-font symbols in the private use area are dropped: no text font has them.
        "<direction><direction-type><words>\xee\x85\xa7</words></direction-type></direction>"
        "<direction><direction-type><words>dolce \xef\xa3\xbf</words></direction-type>"
        "</direction>" +
        note("A3", 2, "half") + "</measure>";
    auto score = load(part("<divisions>1</divisions>", measures));
    kv::Voice* v = score->track(0)->bar(0)->voice(0);
    ASSERT_EQ(v->beatCount(), 3);
    // The words made up of one symbol vanish without leaving an empty text or an extra space, and
    // "dolce" also loses the space that stood before its dropped symbol.
    EXPECT_EQ(v->beat(2)->freeText(), "dolce");
    // The chord name is put together from the root step and the kind: "A" and minor-seventh give
    // "Am7".
    EXPECT_EQ(v->beat(0)->chord(), "Am7");
    EXPECT_EQ(v->beat(0)->dynamic(), 9);
    // The syllable marked "begin" gets a hyphen because the word goes on; the one marked "end"
    // stays bare.
    EXPECT_EQ(v->beat(0)->lyrics(0), "Hel-");
    EXPECT_EQ(v->beat(1)->lyrics(0), "lo");
    EXPECT_TRUE(v->beat(0)->note(0)->hasPalmMute());
    EXPECT_TRUE(v->beat(1)->note(0)->hasPalmMute());
    EXPECT_FALSE(v->beat(2)->note(0)->hasPalmMute());
}

TEST_F(MusicXml, ADynamicOverARestStaysThereAndSetsTheNotesAfterIt)
{
    // A part that enters after a rest: the "pp" written at the bar's start stands on the rest,
    // as the file writes it, and its first note plays at it.
    const std::string measures =
        "<direction><direction-type><dynamics><pp/></dynamics></direction-type></direction>"
        "<note><rest/><duration>1</duration><type>quarter</type></note>" +
        note("C4", 1, "quarter") + note("D4", 2, "half") + "</measure>";
    auto score = load(part("<divisions>1</divisions>", measures));
    kv::Voice* v = score->track(0)->bar(0)->voice(0);
    // The rest, the quarter and the half: the rest has to be a beat of its own to carry the mark.
    ASSERT_EQ(v->beatCount(), 3);
    EXPECT_EQ(v->beat(0)->dynamic(), 6);
    EXPECT_TRUE(v->beat(0)->isDynamicWritten());
    // The first note takes the value 6 from the rest but is not flagged as written, so the mark
    // isn't claimed by two beats.
    EXPECT_EQ(v->beat(1)->dynamic(), 6);
    EXPECT_FALSE(v->beat(1)->isDynamicWritten());
    // The value is handed to the first note after the rest and no further; the next beat has no
    // dynamic entered on it.
    EXPECT_EQ(v->beat(2)->dynamic(), 0);
}

// A timewise file nests parts inside measures, the reverse of the model. The importer has to
// gather each part's bars across the measures by id, so that part B ends up as the second track.
TEST_F(MusicXml, TimewiseFilesAreRegrouped)
{
    const std::string text =
        "<score-timewise><part-list><score-part id=\"A\"><part-name>One</part-name></score-part>"
        "<score-part id=\"B\"><part-name>Two</part-name></score-part></part-list>"
        "<measure number=\"1\"><part id=\"A\"><attributes><divisions>1</divisions></attributes>" +
        note("C4", 4, "whole") +
        "</part><part id=\"B\"><attributes><divisions>1</divisions></attributes>" +
        note("E4", 4, "whole") + "</part></measure></score-timewise>";
    auto score = load(text);
    ASSERT_EQ(score->trackCount(), 2);
    EXPECT_EQ(score->track(1)->name(), "Two");
    // E4 is (4 + 1) * 12 + 4 = 64. Part A has C4 in the same place, so a mix-up of the two parts
    // would show as 60.
    EXPECT_EQ(score->track(1)->bar(0)->voice(0)->beat(0)->note(0)->pitch(), 64);
}

// The CRC-32 that ZIP uses, worked out bit by bit without a table. It is kept independent of the
// reader under test, so that an error in the reader's own checksum could not hide.
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte of 0x80 or more would be sign-extended and
        // flip the upper 24 bits of the register as well.
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied in just the first case without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion undoes the starting value for empty data: ~0xFFFFFFFF is 0, the checksum
    // of an entry without bytes.
    return ~crc;
}

// How a writer fills an entry's local header when it streams the entry and writes the real
// checksum and sizes in a data descriptor after the data.
enum class LocalSizes
{
    Known,        // no data descriptor: the local header holds the real values
    Zero,         // descriptor; the local header holds zeros
    Uncompressed, // descriptor; the local header holds the uncompressed size for both sizes
    Other,        // descriptor; the local header holds values that match nothing
};

// A compressed MusicXML file (deflated entries) built byte by byte, as another writer makes it.
QByteArray mxlArchive(const std::vector<std::pair<std::string, QByteArray>>& entries,
                      LocalSizes local)
{
    // Local headers and data go into `out` while the directory records collect in `central`. The
    // directory has to follow the last entry, and each record needs the offset its entry was
    // given, so one pass fills both.
    QByteArray out;
    QByteArray central;
    // ZIP stores numbers with the low byte first. Writing bytes by shifts gives that order on any
    // host.
    const auto u16 = [](QByteArray& b, quint16 v) {
        b.append(char(v & 0xFF)).append(char(v >> 8));
    };
    const auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, quint16(v & 0xFFFF));
        u16(b, quint16(v >> 16));
    };
    const bool descriptor = local != LocalSizes::Known;
    for (const auto& [name, data] : entries) {
        // qCompress: a 4-byte size, the 2-byte zlib header, raw deflate, the 4-byte Adler sum.
        const QByteArray zlib = qCompress(data);
        // Cuts 4 + 2 bytes from the front and 4 from the back, 10 in all, because a ZIP entry
        // holds the bare deflate stream. With the zlib header left on, an inflater set up for raw
        // data would fail.
        const QByteArray deflated = zlib.mid(6, zlib.size() - 10);
        const quint32 crc = crc32Of(data);
        // Taken before the header is written: it is the position the directory record has to point
        // to.
        const quint32 offset = quint32(out.size());
        // Bit 3 of the flags announces a data descriptor after the data. The directory record
        // repeats the same flags.
        const quint16 flags = descriptor ? 0x0008 : 0;
        // These three values go into the local header alone; the descriptor and the directory
        // record below use the real ones in each mode.
        quint32 localCrc = crc, localCompressed = quint32(deflated.size()),
                localSize = quint32(data.size());
        // Zero clears the checksum and both sizes. The two modes after it change sizes but leave
        // the real checksum in the local header. Known matches none of the branches and keeps the
        // values as computed.
        if (local == LocalSizes::Zero)
            localCrc = localCompressed = localSize = 0;
        else if (local == LocalSizes::Uncompressed)
            localCompressed = localSize;
        else if (local == LocalSizes::Other)
            localCompressed = localSize = 0xFFFFFFFFu;
        // The local header: signature, version needed, flags, method 8 for deflate, then time and
        // date.
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, flags);
        u16(out, 8);
        u16(out, 0);
        // Day 1 and month 1 of year 0 in the DOS date format, 1 + (1 << 5) = 0x21. A plain zero
        // would name day 0 of month 0.
        u16(out, 0x21);
        u32(out, localCrc);
        u32(out, localCompressed);
        u32(out, localSize);
        // The lengths of the name and of the extra field come before the name itself. The data
        // starts right after the name because the extra field is empty.
        u16(out, quint16(name.size()));
        u16(out, 0);
        out.append(name.data(), qsizetype(name.size()));
        out.append(deflated);
        // The descriptor begins with its optional signature, then the checksum, the compressed
        // size and the unpacked size, in the same order as in the headers.
        if (descriptor) {
            u32(out, 0x08074b50);
            u32(out, crc);
            u32(out, quint32(deflated.size()));
            u32(out, quint32(data.size()));
        }
        // The directory record puts a "made by" version ahead of the fields it shares with the
        // local header. That places the checksum at byte 16, the compressed size at 20 and the
        // unpacked size at 24, offsets that a test below patches directly.
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, flags);
        u16(central, 8);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, quint32(deflated.size()));
        u32(central, quint32(data.size()));
        u16(central, quint16(name.size()));
        // No extra field, no comment, disk 0 and no attributes. These fields fill the record up to
        // the entry's offset at byte 42, so that the name starts at 46.
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central.append(name.data(), qsizetype(name.size()));
    }
    // Read before the directory is appended, so it is where the directory starts and not where it
    // ends.
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    // The end record: two disk numbers, the entry count for this disk and in total, then the
    // directory's size and offset.
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, quint16(entries.size()));
    u16(out, quint16(entries.size()));
    u32(out, quint32(central.size()));
    u32(out, centralOffset);
    // The length of the archive comment, which is the archive's last two bytes; the test with the
    // long comment overwrites them there.
    u16(out, 0);
    return out;
}

// The same two entries are packed under each way of filling the local header. The directory is
// right in each of them, so the file must open even where the local sizes are zero or wrong.
TEST_F(MusicXml, CompressedFilesOpenWhateverTheirLocalHeadersSay)
{
    const QByteArray manifest = "<?xml version=\"1.0\"?><container><rootfiles><rootfile "
                                "full-path=\"score.xml\"/></rootfiles></container>";
    const QByteArray xml = QByteArray::fromStdString(
        part("<divisions>1</divisions>", note("E4", 4, "whole") + "</measure>"));
    // The four modes differ in the local header and the descriptor and never in the data, so a
    // failure points to the header handling.
    for (const LocalSizes local :
         {LocalSizes::Known, LocalSizes::Zero, LocalSizes::Uncompressed, LocalSizes::Other}) {
        SCOPED_TRACE(int(local));
        const QByteArray mxl =
            mxlArchive({{"META-INF/container.xml", manifest}, {"score.xml", xml}}, local);
        // Declared outside the try so that it can still be used after it. FAIL() returns from the
        // test with the importer's own message, so a null score is not read below.
        std::unique_ptr<kv::Score> score;
        try {
            score = load(mxl);
        } catch (const kv::CoreException& e) {
            FAIL() << e.what();
        }
        EXPECT_EQ(score->track(0)->bar(0)->voice(0)->beat(0)->note(0)->pitch(), 64);
    }
}

// The central record of an archive's entry, found by its name (46 bytes, then the name).
qsizetype centralRecord(const QByteArray& archive, const QByteArray& name)
{
    // A signature can also occur by chance inside compressed data, which is why a hit counts only
    // if the name follows 46 bytes later. Near the end of the archive mid() returns a shorter
    // piece, which simply fails to match. No match gives -1.
    for (qsizetype at = archive.indexOf("PK\x01\x02"); at >= 0;
         at = archive.indexOf("PK\x01\x02", at + 4)) {
        if (archive.mid(at + 46, name.size()) == name)
            return at;
    }
    return -1;
}

// An entry whose bytes are whole but differ from what its directory record says is refused when
// it is unpacked, for what differs: the checksum, or the length the record announces.
TEST_F(MusicXml, CompressedEntriesDifferingFromTheirRecordAreRefusedForWhatDiffers)
{
    const QByteArray manifest = "<?xml version=\"1.0\"?><container><rootfiles><rootfile "
                                "full-path=\"score.xml\"/></rootfiles></container>";
    const QByteArray xml = QByteArray::fromStdString(
        part("<divisions>1</divisions>", note("E4", 4, "whole") + "</measure>"));
    // With zeros in the local header the announced checksum and sizes are found in the directory
    // record and the descriptor, and the cases below change the record.
    const QByteArray good =
        mxlArchive({{"META-INF/container.xml", manifest}, {"score.xml", xml}}, LocalSizes::Zero);
    const qsizetype record = centralRecord(good, "score.xml");
    // Catches the -1 of a failed search before it is used as an offset into the bytes.
    ASSERT_GT(record, 0);
    // The record's checksum at 16 and unpacked size at 24.
    const auto patched = [&](int field, qint64 delta) {
        // Each case patches its own copy. The non-const data() below detaches it, so `good` stays
        // intact for the check that it loads.
        QByteArray bytes = good;
        char* at = bytes.data() + record + field;
        // Goes through a signed 64-bit value so that a delta of -3 subtracts, and is then stored
        // in four little-endian bytes, the width of both patched fields.
        qToLittleEndian(quint32(qint64(qFromLittleEndian<quint32>(at)) + delta), at);
        return bytes;
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
        // Part of the expected message. Each names the entry, so a refusal for another reason or
        // about the manifest would not pass.
        const char* reason;
    } cases[] = {
        {"a wrong checksum", patched(16, 1), "entry \"score.xml\": CRC error"},
        {"a size a few bytes larger than the data", patched(24, 3),
         "entry \"score.xml\" is shorter than announced"},
        {"a size a few bytes smaller than the data", patched(24, -3),
         "entry \"score.xml\" is longer than announced"},
    };
    // The unpatched archive must load first; otherwise the refusals below could come from
    // something other than the patch.
    ASSERT_EQ(load(good)->track(0)->bar(0)->voice(0)->beat(0)->note(0)->pitch(), 64);
    for (const auto& c : cases) {
        const std::string refused = refusal(c.bytes);
        // An archive that is accepted returns "accepted", which contains none of the reasons and
        // so fails here too.
        EXPECT_NE(refused.find(c.reason), std::string::npos) << c.name << ": " << refused;
    }
}

// A valid archive whose manifest's directory record lies far before the archive's end, behind
// the records of many entries or followed by the longest comment, opens.
TEST_F(MusicXml, CompressedFilesOpenWhereverTheirManifestIsListed)
{
    const QByteArray manifest = "<?xml version=\"1.0\"?><container><rootfiles><rootfile "
                                "full-path=\"score.xml\"/></rootfiles></container>";
    const QByteArray xml = QByteArray::fromStdString(
        part("<divisions>1</divisions>", note("E4", 4, "whole") + "</measure>"));
    // The manifest comes first in the list and so first in the directory, with the records of the
    // other entries between it and the end of the archive.
    std::vector<std::pair<std::string, QByteArray>> many = {{"META-INF/container.xml", manifest},
                                                            {"score.xml", xml}};
    // Fills up with empty entries to exactly MaxEntries, the largest count that must still open.
    // The names are numbered from the current size, so they stay distinct.
    while (int(many.size()) < filesystem::ContainerFileSystem::MaxEntries)
        many.emplace_back("pages/page" + std::to_string(many.size()) + ".txt", QByteArray());
    QByteArray commented =
        mxlArchive({{"META-INF/container.xml", manifest}, {"score.xml", xml}}, LocalSizes::Known);
    // 65535 is the most that the 16-bit comment length can state.
    const QByteArray comment(65535, 'c');
    // Sets the comment length in the last two bytes of the archive. This has to come before the
    // comment is appended, because the position is counted from the end.
    qToLittleEndian(quint16(comment.size()), commented.data() + commented.size() - 2);
    commented += comment;
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"as many entries as a container holds", mxlArchive(many, LocalSizes::Known)},
        {"the longest comment", commented},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the premise of both cases: the manifest's name is not within the last 64 KB, so
        // searching the tail for it could not succeed. The comment alone fills that range but for
        // one byte.
        ASSERT_FALSE(c.bytes.right(65536).contains("META-INF/container.xml"));
        try {
            EXPECT_EQ(load(c.bytes)->track(0)->bar(0)->voice(0)->beat(0)->note(0)->pitch(), 64);
        } catch (const kv::CoreException& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// An archive announcing more entries than a container holds is refused for that before its
// directory is read: here the directory is garbage, which a reader would report otherwise.
// The ZIP64 record's count is the one a reader takes when a locator points to it.
TEST_F(MusicXml, CompressedFilesWithTooManyEntriesAreRefusedBeforeTheirDirectoryIsRead)
{
    const auto u16 = [](QByteArray& b, quint16 v) {
        b.append(char(v & 0xFF)).append(char(v >> 8));
    };
    const auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, quint16(v & 0xFFFF));
        u16(b, quint16(v >> 16));
    };
    const auto u64 = [&](QByteArray& b, quint64 v) {
        // Low half first, which keeps the whole eight-byte number little-endian.
        u32(b, quint32(v & 0xFFFFFFFFu));
        u32(b, quint32(v >> 32));
    };
    // A local header's signature, then garbage where the directory is said to be (the
    // manifest's name among it, so that the file is taken for a compressed MusicXML file).
    const auto archive = [&](bool zip64, quint64 entries, quint16 endEntries) {
        QByteArray out("PK\x03\x04", 4);
        out += QByteArray(200, '\x5a') + "META-INF/container.xml" + QByteArray(200, '\x5a');
        // The supposed directory begins at offset 4, directly after the signature, so its size is
        // everything written so far less those 4 bytes.
        const quint64 directorySize = quint64(out.size()) - 4;
        if (zip64) {
            // The position of the ZIP64 record, needed by the locator further down.
            const quint64 record = quint64(out.size());
            u32(out, 0x06064b50);
            // The size of the rest of the record: its full 56 bytes less the 4 of the signature
            // and the 8 of this field.
            u64(out, 44);
            u16(out, 45);
            u16(out, 45);
            u32(out, 0);
            u32(out, 0);
            // Written twice, as the count on this disk and the total; the two have to agree in an
            // archive on one disk.
            u64(out, entries);
            u64(out, entries);
            u64(out, directorySize);
            u64(out, 4);
            // The locator, by which a reader coming from the end finds the ZIP64 record: the disk
            // it is on, its offset, and the number of disks.
            u32(out, 0x07064b50);
            u32(out, 0);
            u64(out, record);
            u32(out, 1);
        }
        u32(out, 0x06054b50);
        u16(out, 0);
        u16(out, 0);
        // A separate parameter, so that the old end record can announce 1 entry while the ZIP64
        // record announces 650,000. The larger count must win.
        u16(out, endEntries);
        u16(out, endEntries);
        // With a ZIP64 record, size and offset are all ones here, the mark that the real values
        // stand in that record.
        u32(out, zip64 ? 0xFFFFFFFFu : quint32(directorySize));
        u32(out, zip64 ? 0xFFFFFFFFu : 4u);
        u16(out, 0);
        return out;
    };
    // A ZIP64 archive of 650,000 entries whose directory starts with the manifest's record, too
    // far from the end for the manifest's name to stand in the archive's last 64 KB.
    const auto manifestFirst = [&] {
        QByteArray out("PK\x03\x04", 4);
        out += QByteArray(100, '\0');
        // Offset 104, after the 4 bytes of the signature and the 100 of padding.
        const quint64 directory = quint64(out.size());
        const QByteArray name = "META-INF/container.xml";
        // A directory record with its fields zeroed: 4 bytes of signature and 24 of zeros lead to
        // the name length at 28, and two more lengths and 12 zeros to the name at 46.
        u32(out, 0x02014b50);
        out += QByteArray(24, '\0');
        u16(out, quint16(name.size()));
        u16(out, 0);
        u16(out, 0);
        out += QByteArray(12, '\0');
        // 70,000 bytes of filler are more than the 65,536 of a tail search, so the name lies
        // outside it. They could not hold 650,000 records either: the announced count has to
        // trigger the refusal.
        out += name + QByteArray(70000, '\x5a');
        const quint64 record = quint64(out.size());
        u32(out, 0x06064b50);
        u64(out, 44);
        u16(out, 45);
        u16(out, 45);
        u32(out, 0);
        u32(out, 0);
        u64(out, 650000);
        u64(out, 650000);
        u64(out, record - directory);
        u64(out, directory);
        u32(out, 0x07064b50);
        u32(out, 0);
        u64(out, record);
        u32(out, 1);
        u32(out, 0x06054b50);
        u16(out, 0);
        u16(out, 0);
        // 0xFFFF is the largest count that this field can hold and sends the reader to the ZIP64
        // record for the real one.
        u16(out, 0xFFFF);
        u16(out, 0xFFFF);
        u32(out, 0xFFFFFFFFu);
        u32(out, 0xFFFFFFFFu);
        u16(out, 0);
        return out;
    };
    // Confirms that the name is out of the tail's reach; without that this case would test the
    // same thing as the others.
    ASSERT_EQ(manifestFirst().right(65536).indexOf("META-INF/container.xml"), -1);
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"ZIP64 record with the manifest first in its directory", manifestFirst()},
        {"end record", archive(false, 0, 5000)},
        {"ZIP64 record", archive(true, 650000, 0xFFFF)},
        {"ZIP64 record behind an end record announcing one entry", archive(true, 650000, 1)},
    };
    for (const auto& c : cases) {
        const std::string refused = refusal(c.bytes);
        // Looks for the message about the count. Had the directory been read first, its garbage
        // would have given a different complaint and failed the check.
        EXPECT_NE(refused.find("the archive has more than 4096 entries"), std::string::npos)
            << c.name << ": " << refused;
    }
}

TEST_F(MusicXml, BadInputRaisesReadableErrors)
{
    // Text that is not XML, two scores lacking something essential, and a ZIP signature followed
    // by the manifest's name, so that it is handled as a compressed file and fails as one.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"not xml", "<score-partwise><part"},
        {"no part", "<score-partwise><part-list/></score-partwise>"},
        {"no measure", "<score-partwise><part id=\"P1\"/></score-partwise>"},
        {"broken zip", "PK\x03\x04garbage META-INF/container.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(load(c.text), kv::CoreException);
    }
    // A million measures is refused before anything is built.
    std::string huge = "<score-partwise><part id=\"P1\">";
    // 20,001 is one measure past the limit of 20,000.
    for (int i = 0; i < 20001; ++i)
        huge += "<measure/>";
    huge += "</part></score-partwise>";
    try {
        load(huge);
        // Reached only if the load was accepted. FAIL() returns and does not throw, so the handler
        // below cannot swallow it.
        FAIL() << "no exception";
    } catch (const kv::CoreException& e) {
        EXPECT_NE(std::string(e.what()).find("measures"), std::string::npos);
    }
}

// Prints a whole number without its denominator, so offsets read "0", "3/2" or "4" in the expected
// layouts.
std::string fraction(const utils::rational& r)
{
    return r.denominator() == 1
               ? std::to_string(r.numerator())
               : std::to_string(r.numerator()) + "/" + std::to_string(r.denominator());
}

// Counts the notes over all tracks, bars, staves and voices, so a note that moved to another staff
// is still found. Chord notes count one by one and rests add nothing.
int noteCount(const kv::Score& score)
{
    int count = 0;
    for (int t = 0; t < score.trackCount(); ++t) {
        const kv::Track* track = score.track(t);
        for (int b = 0; b < track->barCount(); ++b) {
            for (int s = 0; s < track->staffCount(); ++s) {
                for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
                    for (kv::Beat* beat : track->bar(b, s)->voice(v)->beats())
                        count += beat->noteCount();
                }
            }
        }
    }
    return count;
}

// The beats of the first track: "b<bar>s<staff>v<voice>:" then per beat its offset, its written
// value (note value, dots as '.', tuplet as ~n:m) and 'r' for a rest.
std::string beatLayout(const kv::Score& score)
{
    // Built for comparison as one string, so that a single mismatch shows the whole rhythm of the
    // track in the failure message.
    std::string out;
    const kv::Track* track = score.track(0);
    for (int b = 0; b < track->barCount(); ++b) {
        for (int s = 0; s < track->staffCount(); ++s) {
            for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
                const kv::Voice* voice = track->bar(b, s)->voice(v);
                // Empty voices are left out, so an expected layout lists just the voices that hold
                // beats. An unexpected voice still shows as an additional group.
                if (voice->isEmpty())
                    continue;
                // Bars, staves and voices are numbered from 1 in the text but from 0 in the calls.
                out += (out.empty() ? "" : " | ") + std::string("b") + std::to_string(b + 1) + "s" +
                       std::to_string(s + 1) + "v" + std::to_string(v + 1) + ":";
                for (kv::Beat* beat : voice->beats()) {
                    const kv::RhythmValue& r = beat->rhythm();
                    // The value is the model's code: 2 is a whole, 3 a half, 4 a quarter, and each
                    // step up halves it, down to 10 for a 256th. "9/4=5." is a dotted eighth at
                    // offset 9/4.
                    out += " " + fraction(beat->soundingOffset()) + "=" +
                           std::to_string(r.getNoteValue()) +
                           std::string(std::size_t(r.getAugmentationDot()), '.');
                    // The ratio is packed in one number, the count of notes in the low 8 bits and
                    // the normal count above them, so 3:2 is 3 + 2 * 256 = 515 and prints as
                    // "~3:2".
                    if (r.hasPrimaryTuplet())
                        out += "~" + std::to_string(r.getPrimaryTupletRatio() & 0xff) + ":" +
                               std::to_string(r.getPrimaryTupletRatio() >> 8);
                    if (beat->isRest())
                        out += "r";
                }
            }
        }
    }
    return out;
}

// Like note() but without a <type>, which `inner` supplies if it is wanted. Cases where the
// written value is missing or contradicts the duration need this form.
std::string pitched(const std::string& pitch, int duration, const std::string& inner)
{
    return "<note><pitch><step>" + pitch.substr(0, 1) + "</step><octave>" + pitch.substr(1) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration>" + inner +
           "</note>";
}

std::string repeated(int times, const std::string& text)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// One small file per way a consistent file used to lose notes or time: the notes all arrive,
// at the positions their durations give, with written values that add up.
TEST_F(MusicXml, PlacementFollowsDurations)
{
    const std::string fourFour =
        "<divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>";
    // Seven 16ths in the time of four. At 480 divisions each should last 480 / 7 = 68.57, so the
    // file alternates 69 and 68, which add up to 480. The importer must recover exact sevenths
    // from them.
    const std::string septuplet =
        "<type>16th</type><time-modification><actual-notes>7</actual-notes><normal-notes>4</"
        "normal-notes></time-modification>";
    // 10 of 30 divisions is a third of a quarter, which agrees with an eighth at 3:2: 1/2 * 2/3 =
    // 1/3.
    const std::string nestedOuter =
        "<type>eighth</type><time-modification><actual-notes>3</actual-notes><normal-notes>2</"
        "normal-notes><normal-type>quarter</normal-type></time-modification>";
    // The written 15:4 would make a 16th last 1/4 * 4/15 = 1/15 of a quarter, but the file's
    // duration is 4/30 = 2/15. The duration wins and the ratio is corrected to 15:8.
    const std::string nestedInner =
        "<type>16th</type><time-modification><actual-notes>15</actual-notes><normal-notes>4</"
        "normal-notes></time-modification>";
    // Used where one voice changes staff inside the triplet. Each staff has to fill the places it
    // lacks with triplet rests, or its remaining notes would slide together.
    const std::string triplet =
        "<type>eighth</type><time-modification><actual-notes>3</actual-notes><normal-notes>2</"
        "normal-notes></time-modification>";
    const std::string twoStaves =
        "<divisions>1</divisions><time><beats>2</beats><beat-type>4</beat-type></time>"
        "<staves>2</staves>";
    // Names the voice explicitly and picks the type from the duration: 2 is a half, anything else
    // a quarter. It is therefore meant for durations 1 and 2 at one division to the quarter.
    const auto voiced = [](const std::string& pitch, int duration, const std::string& voice,
                           const std::string& more = {}) {
        return pitched(pitch, duration,
                       more + "<voice>" + voice + "</voice><type>" +
                           (duration == 2 ? "half" : "quarter") + "</type>");
    };
    // A breve has no value code of its own and shows as a whole note at ratio 1:2, eight quarters
    // long; a 512th shows as a 256th at 2:1. The rows with six voice names use two at a time, so
    // each bar must reuse voices 1 and 2.
    const struct
    {
        const char* cause;
        std::string attributes;
        std::string measures;
        // Kept apart from the layout, because the layout shows beats: a chord that lost a note
        // would still print the same.
        int notes;
        std::string layout;
    } cases[] = {
        {"tuplet durations rounded to the divisions",
         "<divisions>480</divisions><time><beats>1</beats><beat-type>4</beat-type></time>",
         pitched("C4", 69, septuplet) +
             repeated(3, pitched("D4", 68, septuplet) + pitched("E4", 69, septuplet)) +
             "</measure>",
         7, "b1s1v1: 0=6~7:4 1/7=6~7:4 2/7=6~7:4 3/7=6~7:4 4/7=6~7:4 5/7=6~7:4 6/7=6~7:4"},
        {"a written ratio that disagrees with the duration",
         "<divisions>30</divisions><time><beats>1</beats><beat-type>4</beat-type></time>",
         pitched("B4", 10, nestedOuter) + repeated(5, pitched("C5", 4, nestedInner)) + "</measure>",
         6, "b1s1v1: 0=5~3:2 1/3=6~15:8 7/15=6~15:8 3/5=6~15:8 11/15=6~15:8 13/15=6~15:8"},
        {"no type and irregular durations",
         "<divisions>20</divisions><time><beats>4</beats><beat-type>4</beat-type></time>",
         repeated(5, pitched("C4", 4, "")) + pitched("D4", 25, "") + pitched("E4", 15, "") +
             pitched("F4", 20, "") + "</measure>",
         8, "b1s1v1: 0=6~5:4 1/5=6~5:4 2/5=6~5:4 3/5=6~5:4 4/5=6~5:4 1=4 9/4=5. 3=4"},
        {"values beyond a whole and below a 256th",
         "<divisions>128</divisions><time><beats>4</beats><beat-type>2</beat-type></time>",
         pitched("C4", 1024, "<type>breve</type>") + "</measure><measure number=\"2\">" +
             pitched("D4", 1, "<type>512th</type>") + pitched("E4", 1, "<type>512th</type>") +
             pitched("F4", 2, "<type>256th</type>") + "</measure>",
         4, "b1s1v1: 0=2~1:2 | b2s1v1: 0=10~2:1 1/128=10~2:1 1/64=10"},
        {"a rest without a type longer than any value",
         "<divisions>1</divisions><time><beats>6</beats><beat-type>4</beat-type></time>",
         "<note><rest/><duration>5</duration></note>" + pitched("C4", 1, "") + "</measure>", 1,
         "b1s1v1: 0=2r 5=4"},
        {"divisions that change in a measure", fourFour,
         pitched("C4", 1, "<type>quarter</type>") +
             "<attributes><divisions>2</divisions></attributes>" +
             pitched("D4", 1, "<type>eighth</type>") + pitched("E4", 1, "<type>eighth</type>") +
             pitched("F4", 4, "<type>half</type>") + "</measure>",
         4, "b1s1v1: 0=4 1=5 3/2=5 2=3"},
        {"a metre of mixed beat types",
         "<divisions>2</divisions><time><beats>3</beats><beat-type>8</beat-type><beats>2</"
         "beats><beat-type>4</beat-type></time>",
         repeated(7, pitched("C4", 1, "<type>eighth</type>")) + "</measure>", 7,
         "b1s1v1: 0=5 1/2=5 1=5 3/2=5 2=5 5/2=5 3=5"},
        {"chord notes on another staff or in another voice", twoStaves,
         voiced("C4", 2, "1", "<staff>1</staff>") +
             voiced("E4", 2, "1", "<chord/><staff>1</staff>") +
             voiced("C3", 2, "2", "<chord/><staff>2</staff>") +
             voiced("E3", 2, "2", "<chord/><staff>2</staff>") + "</measure>",
         4, "b1s1v1: 0=3 | b1s2v1: 0=3"},
        {"a voice that moves to another staff inside a triplet",
         "<divisions>3</divisions><time><beats>3</beats><beat-type>4</beat-type></time>"
         "<staves>2</staves>",
         pitched("C4", 1, triplet + "<staff>1</staff>") +
             pitched("D3", 1, triplet + "<staff>2</staff>") +
             pitched("E4", 1, triplet + "<staff>1</staff>") +
             pitched("F4", 6, "<type>half</type><staff>1</staff>") + "</measure>",
         4, "b1s1v1: 0=5~3:2 1/3=5~3:2r 2/3=5~3:2 1=3 | b1s2v1: 0=5~3:2r 1/3=5~3:2"},
        {"more than four voice names over the piece",
         "<divisions>1</divisions><time><beats>2</beats><beat-type>4</beat-type></time>",
         voiced("C4", 2, "1") + "<backup><duration>2</duration></backup>" + voiced("E4", 2, "2") +
             "</measure><measure number=\"2\">" + voiced("D4", 2, "3") +
             "<backup><duration>2</duration></backup>" + voiced("F4", 2, "4") +
             "</measure><measure number=\"3\">" + voiced("G4", 2, "5") +
             "<backup><duration>2</duration></backup>" + voiced("B4", 2, "6") + "</measure>",
         6, "b1s1v1: 0=3 | b1s1v2: 0=3 | b2s1v1: 0=3 | b2s1v2: 0=3 | b3s1v1: 0=3 | b3s1v2: 0=3"},
        {"an overfull bar and a file without a metre", "<divisions>1</divisions>",
         repeated(6, pitched("C4", 1, "<type>quarter</type>")) +
             "</measure><measure number=\"2\">" + pitched("D4", 4, "<type>whole</type>") +
             "</measure>",
         7, "b1s1v1: 0=4 1=4 2=4 3=4 4=4 5=4 | b2s1v1: 0=2"},
        {"a whole-measure rest in a pick-up bar", fourFour,
         pitched("G4", 1, "<voice>1</voice><type>quarter</type>") +
             "<backup><duration>1</duration></backup><note><rest "
             "measure=\"yes\"/><duration>1</duration><voice>2</voice></note></measure>"
             "<measure number=\"2\">" +
             pitched("C4", 4, "<voice>1</voice><type>whole</type>") + "</measure>",
         2, "b1s1v1: 0=4 | b1s1v2: 0=4r | b2s1v1: 0=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        std::string text = part(c.attributes, c.measures);
        // The pick-up row needs implicit="yes" on the measure that part() writes, so it is swapped
        // in afterwards; 20 is the length of the tag being replaced. The rest of voice 2 must then
        // shrink to the one quarter of the bar.
        if (std::string(c.cause).find("pick-up") != std::string::npos)
            text.replace(text.find("<measure number=\"1\">"), 20,
                         "<measure number=\"1\" implicit=\"yes\">");
        auto score = load(text);
        EXPECT_EQ(noteCount(*score), c.notes);
        EXPECT_EQ(beatLayout(*score), c.layout);
    }
}

// Divisions that change between large primes make exact positions outgrow 32-bit fractions:
// the positions are rounded onto the current divisions and every note still arrives in order.
TEST_F(MusicXml, DivisionsChangingBetweenLargePrimesKeepEveryNote)
{
    // 60 notes, each under other divisions than the one before it. The exact position is a sum of
    // fractions over 65519 and 65521, whose common denominator is already about 4.3 billion.
    std::string measure;
    for (int i = 0; i < 60; ++i) {
        // The durations differ from note to note, so that positions do not fall into a simple
        // pattern. None is zero, so the offsets must strictly increase.
        measure += "<attributes><divisions>" + std::to_string(i % 2 ? 65521 : 65519) +
                   "</divisions></attributes>" + pitched("C4", 30000 + 997 * i, "");
    }
    auto score = load(part("<divisions>1</divisions>", measure + "</measure>"));
    EXPECT_EQ(noteCount(*score), 60);
    const kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    // Strictly greater: rounding may move a note slightly but must not put two on the same offset
    // or swap them.
    for (int i = 1; i < voice->beatCount(); ++i)
        EXPECT_GT(voice->beat(i)->soundingOffset(), voice->beat(i - 1)->soundingOffset());
}

// Metre, key and tempo marks are read where the file places them.
TEST_F(MusicXml, SignaturesAndTempoFollowTheirPositions)
{
    // The <offset> of 2 is marked sound="no", so it moves the printed word and not the tempo,
    // which therefore holds from the bar's start.
    const std::string measures =
        "<direction><direction-type><words>Allegro</words></direction-type><offset "
        "sound=\"no\">2</offset><sound tempo=\"150\"/></direction>" +
        note("C4", 4, "whole") +
        // A second staff's key after a backup, a key change late in the bar.
        "<backup><duration>4</duration></backup><attributes><key number=\"2\"><fifths>3</fifths>"
        "</key></attributes><forward><duration>2</duration></forward><attributes><key><fifths>-2</"
        "fifths></key></attributes></measure>"
        "<measure number=\"2\">" +
        note("C4", 4, "whole") +
        "</measure><measure number=\"3\"><attributes><time><senza-misura/></time></attributes>" +
        note("C4", 6, "whole", "<dot/>") + "</measure><measure number=\"4\">" +
        note("C4", 2, "half") +
        "</measure><measure number=\"5\"><attributes><time><beats>3</beats><beat-type>4</"
        "beat-type></time></attributes>" +
        note("C4", 3, "half", "<dot/>") + "</measure>";
    auto score = load(
        part("<divisions>1</divisions><key><fifths>1</fifths></key><staves>2</staves>", measures));
    kv::MasterTrack* m = score->masterTrack();
    EXPECT_DOUBLE_EQ(m->tempoValue(), 150.0); // at the start of bar 1, not two beats later
    // A tempo the file gives for playback only (a sound without a metronome mark) is not printed;
    // the metronome mark of the bar-marks test above is.
    EXPECT_FALSE(m->automations().automation(kv::Automation::Tempo, 0, 0.0)->isVisible());
    // Bar 1 keeps the single sharp it began with. The three sharps belong to staff 2 alone, and
    // the two flats come in the middle of the bar, so the flats count from bar 2.
    EXPECT_EQ(m->masterBar(0)->keySignature().getNbAccidentals(), 1);
    EXPECT_EQ(m->masterBar(1)->keySignature().getNbAccidentals(), -2);
    // Free time starts at bar 3 with <senza-misura/> and holds for bar 4, which has no time
    // element, until bar 5 sets 3/4.
    const bool free[] = {false, false, true, true, false};
    for (int bar = 0; bar < 5; ++bar)
        EXPECT_EQ(m->masterBar(bar)->hasFreeTime(), free[bar]) << bar;
    // Without a metre a bar is as long as its music: 6 quarters for the dotted whole and 2 for the
    // half.
    EXPECT_EQ(m->masterBar(2)->duration(), 6);
    EXPECT_EQ(m->masterBar(3)->duration(), 2);
    EXPECT_EQ(m->masterBar(4)->timeSignature(), kv::TimeSignature(3, 4));
    EXPECT_EQ(noteCount(*score), 5);
}

// A file that gives no tempo plays at the default one and prints no tempo mark.
TEST_F(MusicXml, AFileWithoutATempoPrintsNoTempoMark)
{
    // The attributes hold divisions and nothing else, so the tempo found below has been supplied
    // by default.
    auto score = load(part("<divisions>1</divisions>", note("C4", 4, "whole") + "</measure>"));
    const kv::Automation* tempo =
        score->masterTrack()->automations().automation(kv::Automation::Tempo, 0, 0.0);
    // The default tempo is still stored as an automation at bar 0, position 0; what is missing is
    // its visibility, not the entry.
    ASSERT_NE(tempo, nullptr);
    EXPECT_DOUBLE_EQ(tempo->value(), kv::MasterTrack::DefaultTempo);
    EXPECT_FALSE(tempo->isVisible());
}

// A clef is stated once and must be carried through bars that say nothing, separately for each
// staff, including bars without notes.
TEST_F(MusicXml, ClefsHoldUntilTheNextChange)
{
    // A line of 0 leaves the <line> element out, so that the sign alone has to decide the clef, as
    // "G" and "F" do here.
    const auto clef = [](int staff, const char* sign, int line = 0) {
        return "<clef number=\"" + std::to_string(staff) + "\"><sign>" + sign + "</sign>" +
               (line ? "<line>" + std::to_string(line) + "</line>" : "") + "</clef>";
    };
    // Starts by closing measure 1. Bar 3 gives staff 2 two clefs in a row, and the later one, G,
    // has to win over the C clef.
    const std::string measures =
        "</measure><measure number=\"2\"/><measure number=\"3\"><attributes>" + clef(2, "C", 3) +
        clef(2, "G") + "</attributes></measure>" + "<measure number=\"4\"><attributes>" +
        clef(1, "F") + "</attributes></measure><measure number=\"5\"/>";
    auto score = load(
        part("<divisions>1</divisions><staves>2</staves>" + clef(1, "G") + clef(2, "F"), measures));
    const kv::Track* track = score->track(0);
    ASSERT_EQ(track->staffCount(), 2);
    ASSERT_EQ(track->barCount(), 5);
    // Indexed by staff and then bar. Staff 1 changes in bar 4 and staff 2 in bar 3, so a clef
    // applied to the wrong staff would show.
    const int expected[2][5] = {
        {kv::Bar::Treble, kv::Bar::Treble, kv::Bar::Treble, kv::Bar::Bass, kv::Bar::Bass},
        {kv::Bar::Bass, kv::Bar::Bass, kv::Bar::Treble, kv::Bar::Treble, kv::Bar::Treble}};
    for (int staff = 0; staff < 2; ++staff) {
        for (int bar = 0; bar < 5; ++bar)
            EXPECT_EQ(track->bar(bar, staff)->clef(), expected[staff][bar])
                << "staff " << staff << " bar " << bar;
    }
}

// Files built to exhaust the stack, memory or time end in a clean import or a readable error.
TEST_F(MusicXml, HostileFilesEndCleanly)
{
    // Reserves the full size first, since some texts repeat a piece 2.5 million times. `n` must
    // not be negative, because it is converted to an unsigned size.
    const auto repeat = [](const std::string& text, int n) {
        std::string out;
        out.reserve(text.size() * std::size_t(n));
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    };
    const auto scoreParts = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += "<score-part id=\"P" + std::to_string(i) + "\"/>";
        return out;
    };
    // The first measure gets `first` and the others `rest`, so staves can be declared once per
    // part while the remaining bars stay empty.
    const auto partwise = [&](int parts, const std::string& first, const std::string& rest,
                              int measures) {
        std::string out = "<score-partwise><part-list>" + scoreParts(parts) + "</part-list>";
        for (int i = 0; i < parts; ++i)
            out += "<part id=\"P" + std::to_string(i) + "\"><measure>" + first + "</measure>" +
                   repeat("<measure>" + rest + "</measure>", measures - 1) + "</part>";
        return out + "</score-partwise>";
    };
    // 200,000 elements inside one another would overflow the stack of a walk that calls itself
    // once per level. The unknown elements have no effect, and the score must load with its single
    // bar.
    const std::string deep = "<score-timewise><part-list><score-part id=\"A\"/></part-list>"
                             "<measure number=\"1\"><part id=\"A\">" +
                             repeat("<x>", 200000) + repeat("</x>", 200000) +
                             "</part></measure></score-timewise>";
    // A short text that asks for a lot: regrouped by part, 5,000 parts over 5,000 measures would
    // make 25 million bars.
    const std::string manyParts = "<score-timewise><part-list>" + scoreParts(5000) +
                                  "</part-list>" + repeat("<measure/>", 5000) + "</score-timewise>";
    const std::string longTimewise = "<score-timewise><part-list>" + scoreParts(2) +
                                     "</part-list>" + repeat("<measure/>", 20001) +
                                     "</score-timewise>";
    const std::string clefs = "<attributes><clef><sign>F</sign><line>4</line></clef><clef><sign>G</"
                              "sign></clef></attributes>";
    // Four staves multiply the bars of a part. 64 parts have 256 staves and 256,000 bars, past
    // 250,000. At three beats a bar, 11 parts weigh 132,000 beats and load, while 12 weigh 144,000
    // and are refused.
    const std::string staves = "<attributes><staves>4</staves></attributes>";
    const struct
    {
        const char* name;
        std::string text;
        const char* error; // part of the message, or nullptr for a clean import
        // Compared after a successful load; rows that expect an error leave it at 0.
        int bars;
    } cases[] = {
        {"timewise nested 200,000 deep", deep, nullptr, 1},
        {"timewise with 5,000 parts", manyParts, "more than 64 parts", 0},
        {"timewise with 20,001 measures", longTimewise, "more than 20000 measures", 0},
        {"two clefs in each of 20,000 bars", partwise(1, clefs, clefs, 20000), nullptr, 20000},
        {"64 parts of 1,000 bars on 4 staves", partwise(64, staves, {}, 1000),
         "256 staves make more than 250000 bars", 0},
        {"11 parts of 1,000 bars on 4 staves", partwise(11, staves, {}, 1000), nullptr, 1000},
        {"12 parts of 1,000 bars on 4 staves", partwise(12, staves, {}, 1000),
         "is too large to show: it holds more than 140,000 beats", 0},
        // Refused before a tree is built for them.
        {"2,500,001 empty elements", partwise(1, repeat("<x/>", 2500001), {}, 1),
         "The MusicXML file is too large to read: it holds more than 2,500,000 XML elements", 0},
        {"2,500,000 elements in all", partwise(1, repeat("<x/>", 2500000 - 6), {}, 1), nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            auto score = load(c.text);
            // An import where a refusal was expected fails here, since `error` is then not null.
            EXPECT_EQ(c.error, nullptr) << "imported";
            EXPECT_EQ(score->barCount(), c.bars);
        } catch (const kv::CoreException& e) {
            // Asserted first because the next line searches for `error`, which must not be null.
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// Numbers the file writes far outside what they stand for (an alteration of two billion semitones,
// an octave past the MIDI range, a staff number of -2147483648) are brought to the nearest value
// that means something, as the file's own note would be read with it: a C with an alteration
// of two billion is a C double sharp, the most a written note is altered.
TEST_F(MusicXml, NumbersOutOfRangeAreBroughtIntoRange)
{
    // Two divisions to the quarter, so the duration 8 used by c4() is a whole note that fills the
    // bar.
    const std::string piano =
        "<divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time>";
    // `pitch` is the XML after the step, an alteration or octave with any number in it, and
    // `after` follows the type. The measure is closed here, ready for part().
    const auto c4 = [](const std::string& pitch, const std::string& after = {}) {
        return "<note><pitch><step>C</step>" + pitch +
               "</pitch><duration>8</duration><type>whole</type>" + after + "</note></measure>";
    };
    // Reads the first note without a null check, so each row must still produce a note, however
    // odd its numbers.
    const auto firstNote = [](const kv::Score& s) {
        return s.track(0)->bar(0)->voice(0)->beat(0)->note(0);
    };
    using Check = std::function<std::string(const kv::Score&)>;
    const Check pitch = [&](const kv::Score& s) { return std::to_string(firstNote(s)->pitch()); };
    // Written as "type:destination". At 50 units a semitone, the 400 expected for a bend of 1e308
    // is a limit of 8 semitones.
    const Check bend = [&](const kv::Score& s) {
        const kv::Note::Bend& b = firstNote(s)->bend();
        return std::to_string(b.type) + ":" + std::to_string(b.destination);
    };
    const Check time = [](const kv::Score& s) {
        const kv::TimeSignature t = s.masterTrack()->masterBar(0)->timeSignature();
        return std::to_string(t.numerator()) + "/" + std::to_string(t.denominator());
    };
    const struct
    {
        const char* name;
        std::string attributes;
        std::string measure;
        // Each row reads the one thing its number affects, as text, so pitches, bends and metres
        // can share one table.
        Check check;
        // C4 is 60 and the expected alterations stop three semitones away, 63 and 57; "nan" counts
        // as no alteration and 0.5 rounds up to 61. Octaves stop at 9 and 0: (9 + 1) * 12 = 120
        // and (0 + 1) * 12 = 12.
        std::string expected;
    } cases[] = {
        {"alteration of two billion", piano, c4("<alter>2147483600</alter><octave>4</octave>"),
         pitch, "63"},
        {"alteration of minus 1e300", piano, c4("<alter>-1e300</alter><octave>4</octave>"), pitch,
         "57"},
        {"alteration that is no number", piano, c4("<alter>nan</alter><octave>4</octave>"), pitch,
         "60"},
        {"quarter-tone alteration", piano, c4("<alter>0.5</alter><octave>4</octave>"), pitch, "61"},
        {"octave past an int", piano, c4("<octave>2147483648</octave>"), pitch, "120"},
        {"octave below zero", piano, c4("<octave>-1e18</octave>"), pitch, "12"},
        {"bend of 1e308 semitones", piano,
         c4("<octave>4</octave>",
            "<notations><technical><bend><bend-alter>1e308</bend-alter></bend></technical>"
            "</notations>"),
         bend, "1:400"},
        {"beats past an int",
         "<divisions>2</divisions><time><beats>99999999999</beats>"
         "<beat-type>4</beat-type></time>",
         c4("<octave>4</octave>"), time, "64/4"},
        {"staff numbers at the extremes of an int",
         piano + "<clef number=\"-2147483648\"><sign>G</sign><line>2</line></clef>"
                 "<staff-details number=\"2147483647\"><staff-lines>5</staff-lines></staff-details>"
                 "<key number=\"-2147483648\"><fifths>2</fifths></key>",
         c4("<octave>4</octave>"), pitch, "60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = load(part(c.attributes, c.measure));
        EXPECT_EQ(c.check(*score), c.expected);
    }
}

// What a score costs to lay out is bounded when it is read: a bar of a staff weighs three beats,
// a beat one, and a stringed track twice; a file past 140,000 is refused with a clear message.
TEST_F(MusicXml, ScoresPastTheLayoutBudgetAreRefused)
{
    // `marks` playback tempos stand before the first part's notes 1, 2 ...
    const auto file = [](int parts, const std::string& attributes, int measures, int notes,
                         int marks = 0, int chordNotes = 0) {
        std::string out = "<score-partwise><part-list>";
        for (int i = 0; i < parts; ++i)
            out += "<score-part id=\"P" + std::to_string(i) + "\"/>";
        out += "</part-list>";
        // Each part gets the same attributes and number of bars, but notes go into the first part
        // alone, which lets a row add single beats to the total.
        for (int i = 0; i < parts; ++i) {
            out += "<part id=\"P" + std::to_string(i) + "\"><measure><attributes>" + attributes +
                   "</attributes>";
            for (int n = 0; i == 0 && n < notes; ++n) {
                // The first note never gets a mark, because a tempo there would be the starting
                // one, which costs nothing.
                if (n > 0 && n <= marks)
                    out += "<direction><sound tempo=\"90\"/></direction>";
                // One of four divisions to the quarter is a 16th, so the few notes of a row fit
                // easily into the first bar.
                out += note("C5", 1, "16th");
                // The chord's other notes, each a step above the one before.
                for (int c = 1; c <= chordNotes; ++c)
                    out += "<note><chord/><pitch><step>C</step><octave>" + std::to_string(5 + c) +
                           "</octave></pitch><duration>1</duration><type>16th</type></note>";
            }
            out += "</measure>";
            for (int m = 1; m < measures; ++m)
                out += "<measure/>";
            out += "</part>";
        }
        return out + "</score-partwise>";
    };
    // No staff details, so the part isn't stringed and counts once.
    const std::string piano =
        "<divisions>4</divisions><time><beats>4</beats><beat-type>4</beat-type></time>";
    const char* const refused = "is too large to show: it holds more than 140,000 beats";
    // The rows come to 139,986 + 2 + 12 = 140,000, and one note more is past it. Four notes with
    // two chord notes each also weigh 4 * 3 = 12. Four guitars weigh 4 * 5,834 * 3 * 2 = 140,016,
    // four pianos half of that.
    const struct
    {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        // 7 x 6,666 bars x 3 = 139,986; the parts' names ("Part 1" ...) are 42 bytes of text,
        // which weigh 2 beats.
        {"bars, notes and names weighing exactly the budget", file(7, piano, 6666, 12), true},
        {"one note more", file(7, piano, 6666, 13), false},
        // Every note of a chord after its first weighs a beat: four chords of three notes.
        {"chords weighing exactly the budget", file(7, piano, 6666, 4, 0, 2), true},
        {"one chord note more", file(7, piano, 6666, 5, 0, 2), false},
        {"four guitars weigh twice four pianos", file(4, guitarAttributes, 5834, 0), false},
        {"four pianos of as many bars", file(4, piano, 5834, 0), true},
        // Tempo marks weigh a beat each, hidden ones too; the starting tempo is not one.
        {"two notes given for two tempo marks", file(7, piano, 6666, 10, 2), true},
        {"one tempo mark more", file(7, piano, 6666, 10, 3), false},
        // 300 bytes of text weigh 15 beats.
        {"a text too many",
         file(7,
              piano + "</attributes><direction><direction-type><words>" + std::string(300, 'w') +
                  "</words></direction-type></direction><attributes>",
              6666, 12),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            auto score = load(c.text);
            EXPECT_TRUE(c.accepted) << "imported";
        } catch (const kv::CoreException& e) {
            EXPECT_FALSE(c.accepted) << e.what();
            // Compares the whole message and not a part of it, so the weights explained to the
            // user have to be updated together with the text here.
            EXPECT_EQ(std::string(e.what()),
                      std::string("The MusicXML file ") + refused +
                          " (each bar of a staff counts as three beats, every note of a chord "
                          "after its first as one, every tempo mark as one, every 20 bytes of "
                          "text as one, every chord name as 1 and every chord diagram as 4, and a "
                          "stringed track's beats and bars count twice for its tablature)");
        }
    }
}

// Names are drawn on every system and page, other texts once: a name keeps its first 64
// characters (not bytes) and any other text its first 1,000, and the cuts are reported.
TEST_F(MusicXml, OverlongTextsAreCutAndReported)
{
    std::string name;
    // 70 characters take 140 bytes. A cut by bytes would keep 32 characters, so the two ways of
    // counting give different results.
    for (int i = 0; i < 70; ++i)
        name += "\u00e9"; // two bytes each
    const std::string lyric(1500, 'l');
    auto score = load(
        part("<divisions>1</divisions>",
             note("C4", 4, "whole", "<lyric><text>" + lyric + "</text></lyric>") + "</measure>",
             "<score-part id=\"P1\"><part-name>" + name + "</part-name></score-part>"));
    const kv::Track* track = score->track(0);
    // Counted through QString, in which this letter is one unit; std::string::size() would count
    // its two bytes.
    EXPECT_EQ(QString::fromStdString(track->name()).size(), 64);
    // 64 characters of two bytes are 128 bytes, so the cut falls between characters and leaves
    // valid UTF-8.
    EXPECT_EQ(track->name(), name.substr(0, 128));
    EXPECT_EQ(track->bar(0)->voice(0)->beat(0)->lyrics(0), lyric.substr(0, 1000));
    // The name and the lyric are reported together in one line with a count of 2, not as one
    // warning each.
    EXPECT_EQ(score->loadWarnings(),
              (std::vector<std::string>{
                  "2 texts were cut: a name, section letter, header or footer keeps its first 64 "
                  "characters, any other text its first 1,000"}));
}

// Every file of the public MusicXML test suite imports without crashing; the few the importer
// refuses must do so with a CoreException.
TEST_F(MusicXml, Corpus)
{
    // The suite is found through an environment variable. Without it, or without the folder, the
    // test is skipped and not failed, so a machine lacking the files can still run the rest.
    const QString root = qEnvironmentVariable("PLENORA_CORPUS_DIR");
    const QDir dir(root + "/musicxml-testsuite");
    if (root.isEmpty() || !dir.exists())
        GTEST_SKIP() << "no corpus";
    int imported = 0;
    for (const QString& name : dir.entryList({"*.xml", "*.mxl", "*.musicxml"}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        try {
            auto score = load(f.readAll());
            // Dumping walks the imported score, so a file that loads but leaves something
            // unreadable in it can fail here as well.
            EXPECT_FALSE(kv::dumpScore(*score).empty());
            ++imported;
        } catch (const kv::CoreException& e) {
            // Records the failure and goes on to the next file, so that one run lists each refused
            // file.
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
    // Catches a folder that exists but is empty or incomplete, for which the loop above would pass
    // without testing much.
    EXPECT_GE(imported, 160);

    // Finds a file by the number at the start of its name. If none matches, value(0) gives an
    // empty name, opening fails and the expectation reports the prefix. It is not an assertion
    // because a fatal one needs a function returning void, and this one returns a score.
    const auto file = [&](const char* prefix) {
        const QStringList found = dir.entryList({QString(prefix) + "*"}, QDir::Files);
        QFile f(dir.filePath(found.value(0)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << prefix;
        return load(f.readAll());
    };
    auto tuplets = file("23a");
    EXPECT_EQ(tuplets->track(0)->bar(0)->voice(0)->beat(0)->rhythm().getPrimaryTupletRatio(),
              kv::RhythmValue::packTuplet(3, 2));
    auto graces = file("24a");
    EXPECT_TRUE(graces->track(0)->bar(0)->voice(0)->beat(0)->isGraced());
    auto endings = file("45b");
    // Bars 2 and 3 carry endings 1 and 2, which are bits 0 and 1: 1 and then 2.
    EXPECT_EQ(endings->masterTrack()->masterBar(1)->alternateEndingMask(), 1u);
    EXPECT_EQ(endings->masterTrack()->masterBar(2)->alternateEndingMask(), 2u);
    auto lyrics = file("61a");
    EXPECT_EQ(lyrics->track(0)->bar(0)->voice(0)->beat(0)->lyrics(0), "Tra-");
    auto chords = file("71c");
    EXPECT_EQ(chords->track(0)->bar(0)->voice(0)->beat(0)->chord(), "C");
    auto tab = file("71e");
    EXPECT_TRUE(tab->track(0)->isStringed());
    EXPECT_EQ(tab->track(5)->instrument()->id(), "bnj5");
    auto drums = file("73a");
    EXPECT_EQ(drums->track(1)->instrument()->id(), "drums");
}

} // namespace

// Notes the model cannot hold are counted in one load warning; what it can hold all arrives: a
// piano's every key in one chord, thousands of beats in one bar.
TEST_F(MusicXml, LostNotesAreReportedAndRealExtremesKept)
{
    // Indexed by semitone within the octave. A sharp repeats the letter of the note below it, and
    // the <alter> added to it makes the difference.
    static const char* const names[] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    // The note of a MIDI pitch, sharps written with <alter>.
    const auto midiNote = [](int midi, const std::string& extra) {
        const int semitone = midi % 12;
        const bool sharp =
            semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
        // MIDI 60 gives 60 / 12 - 1 = octave 4, and 21, the lowest piano key, gives A in octave 0.
        // `extra` comes first in the note, where a <chord/> belongs.
        return "<note>" + extra + "<pitch><step>" + names[semitone] + "</step>" +
               (sharp ? "<alter>1</alter>" : "") + "<octave>" + std::to_string(midi / 12 - 1) +
               "</octave></pitch><duration>4</duration><type>whole</type></note>";
    };
    // The first note goes without <chord/>, since there is no earlier note for it to join; the
    // others stack on its beat. The measure is closed for part().
    const auto chord = [&](const std::vector<int>& pitches) {
        std::string out;
        for (std::size_t i = 0; i < pitches.size(); ++i)
            out += midiNote(pitches[i], i == 0 ? "" : "<chord/>");
        return out + "</measure>";
    };
    // MIDI 21 to 108 are 88 different pitches, the range of a full piano keyboard.
    std::vector<int> pianoKeys;
    for (int midi = 21; midi <= 108; ++midi)
        pianoKeys.push_back(midi);
    // The pitches repeat after 88, so 500 notes hold 88 distinct ones and 500 - 88 = 412 repeats,
    // which is the number in the expected warning. A guitar with six strings keeps 6 and loses
    // 494.
    std::vector<int> fiveHundred;
    for (int i = 0; i < 500; ++i)
        fiveHundred.push_back(21 + i % 88);
    // At 64 divisions to the quarter a duration of 1 is a 256th. 5,000 of them last over 78
    // quarters in a 4/4 bar, which has to grow instead of dropping notes.
    std::string sixteenths;
    for (int i = 0; i < 5000; ++i)
        sixteenths += "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</"
                      "duration><type>256th</type></note>";
    // Each voice after the first goes back to the bar's start, so that all five sound together and
    // one finds no place among the four.
    std::string fiveVoices;
    for (int v = 1; v <= 5; ++v)
        fiveVoices += (v > 1 ? "<backup><duration>4</duration></backup>" : "") +
                      note("C4", 4, "whole", "<voice>" + std::to_string(v) + "</voice>");
    const std::string fourFour =
        "<divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>";
    const struct
    {
        const char* name;
        std::string text;
        // Notes that remain in the first bar over its voices. The B9 row keeps none: its string
        // and fret give 64 + 2 + 65 = 131, the written pitch, and MIDI stops at 127.
        int kept;
        const char* warning; // the whole line, or nullptr for none
    } cases[] = {
        {"a chord of the 88 piano keys", part(fourFour, chord(pianoKeys)), 88, nullptr},
        {"a chord of 500 notes on a piano", part(fourFour, chord(fiveHundred)), 88,
         "412 of 500 notes were left out: 412 repeated a pitch of their chord"},
        // The first note lies below the guitar: the others still sound.
        {"a chord of 500 notes on a guitar", part(guitarAttributes, chord(fiveHundred)), 6,
         "494 of 500 notes were left out: 494 found no free string within the frets"},
        {"5,000 256ths in one bar",
         part("<divisions>64</divisions><time><beats>4</beats><beat-type>4</beat-type></time>",
              sixteenths + "</measure>"),
         5000, nullptr},
        // Its string and fret give its written pitch, B9, above the MIDI range.
        {"a note above the MIDI range on a guitar",
         part(guitarAttributes, note("B9", 4, "whole",
                                     "<notations><technical><string>1</string><fret>65</fret>"
                                     "</technical></notations>") +
                                    "</measure>"),
         0, "1 of 1 notes were left out: 1 found no free string within the frets"},
        {"five voices at once", part(fourFour, fiveVoices + "</measure>"), 4,
         "1 of 5 notes were left out: 1 found no free voice (4 voices a staff, at most 262144 "
         "beats a voice in a bar)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = load(c.text);
        int kept = 0;
        const kv::Bar* bar = score->track(0)->bar(0);
        for (int v = 0; v < bar->voiceCount(); ++v) {
            for (const kv::Beat* beat : bar->voice(v)->beats())
                kept += beat->noteCount();
        }
        EXPECT_EQ(kept, c.kept);
        if (c.warning) {
            // Exactly one line, whatever the number of notes lost; asserted because the next line
            // reads the first element.
            ASSERT_EQ(score->loadWarnings().size(), 1u);
            EXPECT_EQ(score->loadWarnings()[0], c.warning);
        } else {
            // The streamed warning is evaluated only when the expectation fails, which is when the
            // list has a first element.
            EXPECT_TRUE(score->loadWarnings().empty()) << score->loadWarnings()[0];
        }
    }
    // A later load starts without the warnings of the earlier one.
    auto score = load(part(fourFour, chord(fiveHundred)));
    // Score::load() is called directly on the score that already holds a warning; the fixture's
    // load() would create a new score and prove nothing about clearing.
    filesystem::MemoryStream clean(QByteArray::fromStdString(part(fourFour, chord(pianoKeys))),
                                   false);
    score->load(clean);
    EXPECT_TRUE(score->loadWarnings().empty());
}
