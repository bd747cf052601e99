// What MusicXML writes around the notes: slurs, spelling, clefs, percussion staves,
// transposition, slashes, harmonics, octave shifts, fermatas, dynamics, chord degrees, credits
// and the file's encoding.
#include "filesystem/memorystream.h"
#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/kvbarnumbering.h"
#include "soundengine/performer.h"
#include "soundengine/scorecompiler.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

// One part of a generated score, as raw XML pieces that score() puts together. The constructor is
// implicit with a defaulted last argument, so a test can write score({{"", {note("C4", 4)}}}) with
// braces alone. Nothing is checked or escaped: a piece has to be well-formed XML by itself.
struct Part
{
    Part(std::string a, std::vector<std::string> m, std::string sp = {})
        : attributes(std::move(a)), measures(std::move(m)), scorePart(std::move(sp))
    {
    }
    // Appended inside the <attributes> block that score() opens, after the fixed
    // <divisions>1</divisions> and the 4/4 time. Keys, clefs, staves and transpositions go here. A
    // test that needs a finer grid writes a second <divisions> here, for example 4, which then
    // follows the fixed one in the same block.
    std::string attributes; // of the first measure
    // The content of each measure after its attributes. The index gives the number: entry 0 is
    // written as measure 1. A measure that changes clef, key or time brings its own <attributes>
    // block inside its text.
    std::vector<std::string> measures;
    std::string scorePart; // inside <score-part>, after the name
};

// Joins the parts into one partwise document. The ids are P1, P2 and so on in the order of the
// vector, and the tests rely on that order when they ask for track 0 or 1. The header goes in
// front of <part-list>, where titles, credits and the name of the writing software stand.
std::string score(const std::vector<Part>& parts, const std::string& header = {})
{
    // The part list has to be complete before the first <part> opens, so one loop fills two
    // strings, both with the same id, and they are joined at the end.
    std::string list;
    std::string body;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string id = "P" + std::to_string(i + 1);
        list += "<score-part id=\"" + id + "\"><part-name>" + id + "</part-name>" +
                parts[i].scorePart + "</score-part>";
        body += "<part id=\"" + id + "\">";
        for (std::size_t m = 0; m < parts[i].measures.size(); ++m) {
            body += "<measure number=\"" + std::to_string(m + 1) + "\">";
            // Only the first measure states divisions and time. The later ones inherit them, so in
            // a generated score a duration of 1 is a quarter and 4 fills a bar until a measure
            // says otherwise.
            if (m == 0)
                body += "<attributes><divisions>1</divisions><time><beats>4</beats>"
                        "<beat-type>4</beat-type></time>" +
                        parts[i].attributes + "</attributes>";
            body += parts[i].measures[m] + "</measure>";
        }
        body += "</part>";
    }
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\">" + header + "<part-list>" +
           list + "</part-list>" + body + "</score-partwise>";
}

// A pitched note: "G4", "C#4"... written with alter, extra inside <note> after the type.
std::string note(const std::string& name, int duration = 1, const std::string& extra = {},
                 const std::string& before = {})
{
    // A name of two characters, such as "G4", has no accidental and gets no <alter> at all. In a
    // longer one the last character is the octave and all between it and the letter is the
    // accidental, so the octave must be a single digit.
    std::string alter;
    std::size_t octaveAt = 1;
    if (name.size() > 2) {
        octaveAt = name.size() - 1;
        // For "C#4" octaveAt is 2 and the text between is "#", which gives alter 1. "Cx4" gives 2
        // and "Gb4" gives -1. Any text other than "#", "x" or "b" ends at -2, which is the way to
        // write a double flat, as in "Abb4".
        const std::string accidentals = name.substr(1, octaveAt - 1);
        const int a = accidentals == "#"   ? 1
                      : accidentals == "x" ? 2
                      : accidentals == "b" ? -1
                                           : -2;
        alter = "<alter>" + std::to_string(a) + "</alter>";
    }
    // The duration doubles as the index into this table: 1 is a quarter, 2 a half, 4 a whole. 0
    // and 3 give an empty <type>, since no undotted value lasts three quarters. A duration above 4
    // or below 0 would read outside the array, so longer or finer notes need a builder of their
    // own.
    static const char* types[] = {"", "quarter", "half", "", "whole"};
    // The order inside the element matters to the format: `before` is for what stands ahead of the
    // pitch, such as <chord/> or <grace/>, and `extra` for what follows the type, such as <staff>,
    // <notehead> or <notations>.
    return "<note>" + before + "<pitch><step>" + name.substr(0, 1) + "</step>" + alter +
           "<octave>" + name.substr(octaveAt) + "</octave></pitch><duration>" +
           std::to_string(duration) + "</duration><type>" + types[duration] + "</type>" + extra +
           "</note>";
}

// The shared fixture: it registers the importers once, turns XML text or bytes into a score
// through the normal load path, and gives short access to one beat. It holds no state, so each
// test owns the scores it loads.
class MusicXmlNotation : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so that the importers are registered ahead of
    // any load().
    static void SetUpTestSuite() { kv::registerScoreImporters(); }

    // Takes bytes as they would lie on disk, which lets a test choose the encoding itself. What
    // the load reports is not looked at here, so a file that could not be read shows up in the
    // assertions that follow. The caller owns the score, and the tests use the beats and notes
    // they take from it only while it is alive.
    static std::unique_ptr<kv::Score> load(const QByteArray& bytes)
    {
        auto s = std::make_unique<kv::Score>();
        filesystem::MemoryStream stream(bytes, false);
        s->load(stream);
        return s;
    }
    // Passes the text's bytes on unchanged, so the non-ASCII letters of a std::string reach the
    // reader in the encoding of this source file's literals. The result of score() picks this
    // overload.
    static std::unique_ptr<kv::Score> load(const std::string& text)
    {
        return load(QByteArray::fromStdString(text));
    }
    // Mind the order of the defaults: bar, beat, voice, track, staff, all counted from 0. beat(*s,
    // 0, 0, 0, 1) is the first beat of the second track, while the second staff of the first track
    // is beat(*s, 0, 0, 0, 0, 1). The indices are not checked here, so a test asserts the counts
    // first where they may differ.
    static kv::Beat* beat(const kv::Score& s, int bar, int index, int voice = 0, int track = 0,
                          int staff = 0)
    {
        return s.track(track)->bar(bar, staff)->voice(voice)->beat(index);
    }
};

// Gives a whole <notations> element, not just the slur. Two calls joined with + therefore write
// two <notations> blocks into one note, and the tests with two slurs on a note depend on both
// being read.
std::string slur(const char* type, int number = 1)
{
    return "<notations><slur number=\"" + std::to_string(number) + "\" type=\"" + type +
           "\"/></notations>";
}

// A slur element with side attributes (placement, orientation).
std::string sided(const char* type, const std::string& side, int number = 1)
{
    // `side` is attribute text, such as placement="above", and may hold several attributes with
    // spaces between them. It is put into the tag as it stands.
    return "<notations><slur number=\"" + std::to_string(number) + "\" type=\"" + type + "\" " +
           side + "/></notations>";
}

// Legato on a beat means that it is bound to the next one, so a slur over C4 D4 E4 marks C4 and D4
// and leaves out E4, where it ends. A stop with no start in front of it must mark nothing.
TEST_F(MusicXmlNotation, SlursBecomeLegatoUpToTheirLastNote)
{
    // Each row writes one shape of slur. In the two-voice row both voices use slur number 1, so
    // the second voice must start its slur afresh after the backup. In the nested row the inner
    // slur ends on E4, but E4 keeps its legato because the outer one runs on to F4.
    const struct
    {
        const char* name;
        std::vector<std::string> measures;
        // Bar, voice and beat of every beat expected with legato; the others have none.
        std::vector<std::array<int, 3>> legato;
    } cases[] = {
        {"three notes",
         {note("C4", 1, slur("start")) + note("D4") + note("E4", 1, slur("stop")) + note("F4")},
         {{0, 0, 0}, {0, 0, 1}}},
        {"across the bar line",
         {note("C4") + note("D4") + note("E4") + note("F4", 1, slur("start")),
          note("G4", 1, slur("stop")) + note("A4", 3)},
         {{0, 0, 3}}},
        {"two voices with the same number",
         {note("C5", 1, "<voice>1</voice>" + slur("start")) + note("D5", 1, "<voice>1</voice>") +
          note("E5", 2, "<voice>1</voice>" + slur("stop")) +
          "<backup><duration>4</duration>"
          "</backup>" +
          note("C4", 2, "<voice>2</voice>" + slur("start")) +
          note("D4", 2, "<voice>2</voice>" + slur("stop"))},
         {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {"nested numbers",
         {note("C4", 1, slur("start", 1)) + note("D4", 1, slur("start", 2)) +
          note("E4", 1, slur("stop", 2)) + note("F4", 1, slur("stop", 1))},
         {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}},
        {"a stop without a start", {note("C4") + note("D4", 1, slur("stop")) + note("E4", 2)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(score({{"", c.measures}}));
        for (int bar = 0; bar < s->barCount(); ++bar) {
            // Walks through every voice, also those the file does not write, so that a legato mark
            // landing in the wrong voice fails the test as well as a missing one.
            for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
                const kv::Voice* voice = s->track(0)->bar(bar)->voice(v);
                for (int i = 0; i < voice->beatCount(); ++i) {
                    // A beat is expected to be legato exactly when its bar, voice and index are in
                    // the row's list. An empty list therefore demands that no beat has it.
                    const bool expected =
                        std::find(c.legato.begin(), c.legato.end(),
                                  std::array<int, 3>{bar, v, i}) != c.legato.end();
                    EXPECT_EQ(voice->beat(i)->hasLegato(), expected)
                        << "bar " << bar << " voice " << v << " beat " << i;
                }
            }
        }
    }
}

// The letter and accidental of the file must survive the import even where the key would choose
// another name for the same sound. The `shown` flag is something else: it is set only for the note
// with an <accidental> element, which asks for the sign to be printed.
TEST_F(MusicXmlNotation, NotesKeepTheirWrittenSpelling)
{
    const std::string accidental = "<accidental>natural</accidental>";
    const struct
    {
        const char* name;
        std::string measure;
        int fifths;
        int beat;
        // The place of the note within its beat. It is 1 for the D flat written over F4 in the
        // chord, and 0 elsewhere. In the grace note row the grace note makes a beat of its own, so
        // the D flat is beat 0 and the C5 comes after it.
        int noteIndex;
        // Step, accidental and octave, the step counted from 0 for C to 6 for B. {4, kv::Flat, 4}
        // is thus G flat 4. The octave belongs to the written letter: C flat 4 stays in octave 4
        // although it sounds as B3.
        kv::NoteName written;
        bool shown;
    } cases[] = {
        {"G flat in C", note("Gb4", 4), 0, 0, 0, {4, kv::Flat, 4}, false},
        {"C flat below B", note("Cb4", 4), 0, 0, 0, {0, kv::Flat, 4}, false},
        {"C double sharp", note("Cx4", 4), 0, 0, 0, {0, kv::DoubleSharp, 4}, false},
        {"E sharp in A major", note("E#4", 4), 3, 0, 0, {2, kv::Sharp, 4}, false},
        {"written natural", note("F4", 4, accidental), 0, 0, 0, {3, kv::Natural, 4}, true},
        {"D flat in a chord",
         note("F4", 4) + note("Db5", 4, {}, "<chord/>"),
         0,
         0,
         1,
         {1, kv::Flat, 5},
         false},
        {"grace D flat",
         note("Db5", 1, {}, "<grace/>") + note("C5", 4),
         0,
         0,
         0,
         {1, kv::Flat, 5},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = "<key><fifths>" + std::to_string(c.fifths) + "</fifths></key>";
        auto s = load(score({{key, {c.measure}}}));
        const kv::Note* n = beat(*s, 0, c.beat)->note(c.noteIndex);
        // Stops the test before the pointer is used, if the note did not arrive at all.
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->displayedName(), c.written);
        EXPECT_EQ(n->spelling().shown, c.shown);
        // The spelling names the same pitch the note plays.
        const kv::NoteName w = n->displayedName();
        static const int pc[] = {0, 2, 4, 5, 7, 9, 11};
        // The octave count of MIDI puts C4 at 60. For C flat 4 this is (4 + 1) * 12 + 0 - 1 = 59,
        // and for C double sharp 4 it is 60 + 0 + 2 = 62. It needs the accidental constants to lie
        // one apart around kv::Natural.
        EXPECT_EQ((w.octave + 1) * 12 + pc[w.step] + w.accidental - kv::Natural, n->pitch());
    }
}

// A written spelling is valid for the pitch it came with. Once setPitch() changes that, the name
// has to come from the key again.
TEST_F(MusicXmlNotation, APitchChangedLaterIsSpelledByTheKeyAgain)
{
    auto s = load(score({{"<key><fifths>2</fifths></key>", {note("Gb4", 4)}}}));
    kv::Note* n = beat(*s, 0, 0)->note(0);
    // The note was read as G flat 4, pitch 66. Pitch 63 could be D sharp or E flat, and the two
    // sharps of the key decide for D sharp, with nothing left of the flat the file wrote.
    ASSERT_TRUE(n->setPitch(63));
    EXPECT_EQ(n->displayedName(), (kv::NoteName{1, kv::Sharp, 4})); // D sharp in D major
}

// A <key> with a number goes to that staff alone, and one without a number to all staves of the
// part. The test needs both forms: bar 1 gives the staves different keys, and bar 2 brings them
// together.
TEST_F(MusicXmlNotation, EachStaffOfAPartWritesItsOwnKey)
{
    // A piano part in C above and D below; the second bar changes both staves to F.
    const std::string staff2 = "<staff>2</staff>";
    auto s = load(score(
        {{"<key number=\"1\"><fifths>0</fifths></key><key number=\"2\"><fifths>2</fifths></key>"
          "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
          "<clef number=\"2\"><sign>F</sign><line>4</line></clef>",
          {note("F4", 4) + "<backup><duration>4</duration></backup>" + note("F#3", 4, staff2),
           "<attributes><key><fifths>-1</fifths></key></attributes>" + note("B4", 4) +
               "<backup><duration>4</duration></backup>" + note("B3", 4, staff2)}}}));
    const kv::Track* t = s->track(0);
    ASSERT_EQ(t->staffCount(), 2);
    const struct
    {
        int bar, staff, fifths;
        // F sharp 3 agrees with the sharp that two sharps put on its line, so nothing of its own
        // is drawn. In the second bar the one flat makes B flat, so both B naturals differ from
        // their key.
        bool drawnAccidental; // the note's own accidental differs from the key's
    } cases[] = {{0, 0, 0, false}, {0, 1, 2, false}, {1, 0, -1, true}, {1, 1, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bar) + ":" + std::to_string(c.staff));
        const kv::Bar* bar = t->bar(c.bar, c.staff);
        EXPECT_EQ(kv::Music::keySignatureForBar(bar).getNbAccidentals(), c.fifths);
        const kv::Note* n = bar->voice(0)->beat(0)->note(0);
        // The key's accidental is looked up by staff line, so the note's line is needed first. It
        // depends on the staff's clef, which is why the two staves cannot share one line number.
        const int line = n->displayedStaffLine();
        EXPECT_EQ(bar->keyAccidentalForLine(line) != n->displayedAccidental().value(),
                  c.drawnAccidental);
    }
}

// Line numbers count lines and spaces downwards from 0 at the top line. In treble the top line is
// F5, so middle C, ten steps lower, is 10. In bass the top line is A3 and middle C lies two steps
// above it, at -2.
TEST_F(MusicXmlNotation, ClefsFollowTheirSignLineAndOctave)
{
    const struct
    {
        const char* clef;
        // The clef constant of kv::Bar the sign, line and octave change should lead to. Sign and
        // line alone are not enough: the first three rows differ just in the octave change.
        int model;
        // An octave clef moves the number by 7, the steps in an octave. Under the treble clef that
        // sounds an octave lower, C4 is drawn where C5 usually stands, so 10 becomes 3, and with
        // the change upwards it becomes 17. The percussion clef and no clef count as treble does.
        int lineOfC4; // staff line of middle C
    } cases[] = {
        {"<sign>G</sign><line>2</line>", kv::Bar::Treble, 10},
        {"<sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change>",
         kv::Bar::TrebleOctaveDown, 3},
        {"<sign>G</sign><line>2</line><clef-octave-change>1</clef-octave-change>",
         kv::Bar::TrebleOctaveUp, 17},
        {"<sign>G</sign><line>1</line>", kv::Bar::French, 12},
        {"<sign>F</sign><line>4</line>", kv::Bar::Bass, -2},
        {"<sign>F</sign><line>4</line><clef-octave-change>-1</clef-octave-change>",
         kv::Bar::BassOctaveDown, -9},
        {"<sign>F</sign><line>3</line>", kv::Bar::BaritoneF, 0},
        {"<sign>C</sign><line>1</line>", kv::Bar::Soprano, 8},
        {"<sign>C</sign><line>2</line>", kv::Bar::MezzoSoprano, 6},
        {"<sign>C</sign><line>3</line>", kv::Bar::Alto, 4},
        {"<sign>C</sign><line>4</line>", kv::Bar::Tenor, 2},
        {"<sign>C</sign><line>5</line>", kv::Bar::BaritoneC, 0},
        {"<sign>percussion</sign>", kv::Bar::Neutral, 10},
        {"<sign>none</sign>", kv::Bar::NoClef, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clef);
        // One score per clef, with the same whole note C4, so that no clef can carry over from one
        // row to the next.
        auto s = load(score({{std::string("<clef>") + c.clef + "</clef>", {note("C4", 4)}}}));
        const kv::Bar* bar = s->track(0)->bar(0);
        EXPECT_EQ(bar->clef(), c.model);
        EXPECT_EQ(bar->voice(0)->beat(0)->note(0)->displayedStaffLine(), c.lineOfC4);
        // A percussion clef does not turn a part of pitched notes into a drum kit.
        EXPECT_NE(s->track(0)->instrument()->id(), "drums");
    }
}

// A clef written between two notes takes effect at the time reached so far. The test follows it
// through the list of changes in the bar, the clef the next bar opens with, and the line each note
// is drawn on.
TEST_F(MusicXmlNotation, AClefInsideABarTakesOverFromItsBeat)
{
    // Treble, bass from the third beat on; the next bar starts in bass and a clef written after
    // its last note only announces the bar after it.
    const auto clef = [](const char* sign, int line) {
        // Builds a whole <attributes> block with nothing but a clef. Its position among the notes
        // is what gives the change its time, so the caller places it exactly between the beats it
        // should separate.
        return std::string("<attributes><clef><sign>") + sign + "</sign><line>" +
               std::to_string(line) + "</line></clef></attributes>";
    };
    auto s = load(score({{"",
                          {note("C5") + note("C5") + clef("F", 4) + note("C5") + note("C5"),
                           note("C5", 4) + clef("G", 2), note("C5", 4)}}}));
    const kv::Track* t = s->track(0);
    const kv::Bar* first = t->bar(0);
    EXPECT_EQ(first->clef(), kv::Bar::Treble);
    // The offset is in quarters from the start of the bar: two quarters were read before the F
    // clef, hence 2. The treble clef the bar opens with is not in the list, which holds only what
    // changes later.
    EXPECT_EQ(first->clefChanges(),
              (std::vector<kv::Bar::ClefChange>{{utils::rational(2), kv::Bar::Bass}}));
    // C5 is the third space in treble, above the fourth ledger line over the bass staff.
    const int lines[] = {3, 3, -9, -9};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first->voice(0)->beat(i)->note(0)->displayedStaffLine(), lines[i]);
    }
    // The change in bar 1 carries on, so bar 2 opens in bass. The G clef at its very end finds no
    // note left in that bar, so it is no change of bar 2 but the opening clef of bar 3.
    EXPECT_EQ(t->bar(1)->clef(), kv::Bar::Bass);
    EXPECT_TRUE(t->bar(1)->clefChanges().empty());
    EXPECT_EQ(t->bar(1)->voice(0)->beat(0)->note(0)->displayedStaffLine(), -9);
    EXPECT_EQ(t->bar(2)->clef(), kv::Bar::Treble);
    // The sound does not follow the clef.
    EXPECT_EQ(first->voice(0)->beat(3)->note(0)->pitch(), 72);
}

// The staff details of a six-string guitar in standard tuning, opened by `opening`.
std::string standardTuning(const char* opening)
{
    return std::string(opening) +
           "<staff-lines>6</staff-lines>"
           "<staff-tuning line=\"1\"><tuning-step>E</tuning-step><tuning-octave>2</tuning-octave>"
           "</staff-tuning><staff-tuning line=\"2\"><tuning-step>A</tuning-step><tuning-octave>2"
           "</tuning-octave></staff-tuning><staff-tuning line=\"3\"><tuning-step>D</tuning-step>"
           "<tuning-octave>3</tuning-octave></staff-tuning><staff-tuning line=\"4\"><tuning-step>G"
           "</tuning-step><tuning-octave>3</tuning-octave></staff-tuning><staff-tuning line=\"5\">"
           "<tuning-step>B</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>"
           "<staff-tuning line=\"6\"><tuning-step>E</tuning-step><tuning-octave>4</tuning-octave>"
           "</staff-tuning></staff-details>";
}

// A guitar as exports write it: a notation part and a tablature part of the same notes.
std::string guitarParts(bool grouped, const std::string& tabNotes = {})
{
    // Writes the same two half notes twice, in P1 as notation and in P2 as tablature. `tabNotes`
    // replaces the music of P2 when it is not empty, which is how a test makes the parts disagree.
    // Those notes have to bring their own string and fret, and they should fill four quarters.
    const std::string tuning = standardTuning("<staff-details>");
    // A half note at sounding pitch with its string and fret. Only the notation part has a
    // <transpose>, so the tablature is written an octave lower than the notation: A2 here stands
    // for A3 there.
    const auto tabNote = [](const char* step, int octave, int string, int fret) {
        return std::string("<note><pitch><step>") + step + "</step><octave>" +
               std::to_string(octave) + "</octave></pitch><duration>2</duration><type>half" +
               "</type><notations><technical><string>" + std::to_string(string) +
               "</string><fret>" + std::to_string(fret) + "</fret></technical></notations></note>";
    };
    const std::string head = "<attributes><divisions>1</divisions><time><beats>4</beats>"
                             "<beat-type>4</beat-type></time>";
    std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>";
    // The group has neither a symbol nor a name. Apart from the tablature notes a test passes in,
    // its presence is the only difference between the document that may become one track and the
    // one that must stay two.
    if (grouped)
        xml += "<part-group number=\"1\" type=\"start\"/>";
    // The tablature's name is marked as not printed. When the parts are joined, neither that name
    // nor its hidden state may reach the track. When they stay apart, the second track keeps both.
    xml += "<score-part id=\"P1\"><part-name>Guitar</part-name></score-part>"
           "<score-part id=\"P2\"><part-name print-object=\"no\">TAB</part-name></score-part>";
    if (grouped)
        xml += "<part-group number=\"1\" type=\"stop\"/>";
    // Written an octave above the sound: A3 and E4 sound as the open A string and the E an
    // octave above the low string.
    xml += "</part-list><part id=\"P1\"><measure number=\"1\">" + head +
           "<transpose><diatonic>0</diatonic><chromatic>0</chromatic><octave-change>-1"
           "</octave-change></transpose><clef><sign>G</sign><line>2</line><clef-octave-change>-1"
           "</clef-octave-change></clef></attributes>" +
           note("A3", 2) + note("E4", 2) + "</measure></part><part id=\"P2\"><measure " +
           "number=\"1\">" + head + "<clef><sign>TAB</sign><line>5</line></clef>" + tuning +
           "</attributes>" +
           (tabNotes.empty() ? tabNote("A", 2, 5, 0) + tabNote("E", 3, 5, 7) : tabNotes) +
           "</measure></part></score-partwise>";
    return xml;
}

// Two grouped parts with the same notes, one as notation and one as tablature, make a single track
// that shows both. It takes its name from the notation part and its strings and frets from the
// tablature part.
TEST_F(MusicXmlNotation, ANotationAndATablaturePartOfOneGuitarBecomeOneTrack)
{
    auto s = load(guitarParts(true));
    ASSERT_EQ(s->trackCount(), 1);
    const kv::Track* t = s->track(0);
    EXPECT_EQ(t->name(), "Guitar");
    EXPECT_FALSE(t->isNameHidden());
    EXPECT_TRUE(t->isStringed());
    EXPECT_TRUE(t->hasStandardNotation());
    EXPECT_TRUE(t->hasTablature());
    // The frets are the tablature's: E3 on the A string's seventh fret, not the open D string
    // plus two.
    const struct
    {
        // Model strings count from 0 at the lowest, so the file's string 5 of six becomes 6 - 5 =
        // 1, the A string. Its open note is 45, and seven frets up is 52. Both are the sounding
        // pitches, an octave under what the notation part writes.
        int string, fret, pitch;
    } notes[] = {{1, 0, 45}, {1, 7, 52}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const kv::Note* n = beat(*s, 0, i)->note(0);
        EXPECT_EQ(n->string(), notes[i].string);
        EXPECT_EQ(n->fret(), notes[i].fret);
        EXPECT_EQ(n->pitch(), notes[i].pitch);
    }
}

TEST_F(MusicXmlNotation, APianoWrittenAsTwoBracedPartsIsOneTrackOfTwoStaves)
{
    // Parts of one staff each in a part group: the right hand, the left hand in the bass clef
    // and, for some cases, a third part.
    const auto xml = [](const std::string& symbol, const std::string& groupName, bool third,
                        const std::string& instrument) {
        // The group symbol and name are written into the start of the group, and the parts follow
        // inside it. `instrument` goes into every part alike, so a row describes one instrument
        // for the whole group.
        std::string list = "<part-group number=\"1\" type=\"start\">" + groupName +
                           "<group-symbol>" + symbol + "</group-symbol></part-group>";
        std::string body;
        const std::string names[] = {"Piano", "Piano", "Organ"};
        const std::string notes[] = {note("E5", 4), note("C3", 4), note("G4", 4)};
        // The loop runs over two or three parts. The second of them, the left hand, gets the bass
        // clef, and the others the treble clef.
        for (int i = 0; i < (third ? 3 : 2); ++i) {
            const std::string id = "P" + std::to_string(i + 1);
            list += "<score-part id=\"" + id + "\"><part-name>" + names[i] + "</part-name>" +
                    instrument + "</score-part>";
            body += "<part id=\"" + id +
                    "\"><measure number=\"1\"><attributes><divisions>1</divisions><time>"
                    "<beats>4</beats><beat-type>4</beat-type></time><clef><sign>" +
                    (i == 1 ? "F</sign><line>4" : "G</sign><line>2") +
                    "</line></clef></attributes>" + notes[i] + "</measure></part>";
        }
        list += "<part-group number=\"1\" type=\"stop\"/>";
        return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>" + list +
               "</part-list>" + body + "</score-partwise>";
    };
    const auto sound = [](const std::string& sound, int program) {
        // With an empty sound name the <instrument-sound> element is left out, so that the program
        // number alone has to decide. With both given, the reader must choose which one to
        // believe.
        return "<score-instrument id=\"I\"><instrument-name>I</instrument-name>" +
               (sound.empty() ? "" : "<instrument-sound>" + sound + "</instrument-sound>") +
               "</score-instrument><midi-instrument id=\"I\"><midi-program>" +
               std::to_string(program) + "</midi-program></midi-instrument>";
    };
    // Joining needs a brace, exactly two parts, and an instrument that is plausible on two braced
    // staves. A bracket, a third part, or a sound or program of violins or flutes keeps the parts
    // apart. The violins row sets a piano's program against a violin's sound name, and the name
    // wins. With nothing said about the instrument, the brace is enough.
    const struct
    {
        const char* name;
        std::string symbol, groupName;
        bool third;
        std::string instrument;
        // Either 1, for the joined piano, or the number of parts in the document.
        int tracks;
        // A group name takes the place of the part's name once the parts are joined. Without one,
        // the first part's name stays.
        std::string firstName;
    } cases[] = {
        {"brace", "brace", "", false, "", 1, "Piano"},
        {"brace with a name", "brace", "<group-name>Pno.</group-name>", false, "", 1, "Pno."},
        {"bracket", "bracket", "", false, "", 2, "Piano"},
        {"three parts", "brace", "", true, "", 3, "Piano"},
        {"an organ's sound", "brace", "", false, sound("keyboard.organ", 20), 1, "Piano"},
        {"a harp's program", "brace", "", false, sound("", 47), 1, "Piano"},
        // Two violins of a trio sonata written with a piano's program.
        {"violins", "brace", "", false, sound("strings.violin", 1), 2, "Piano"},
        {"flutes' program", "brace", "", false, sound("", 74), 2, "Piano"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(xml(c.symbol, c.groupName, c.third, c.instrument));
        ASSERT_EQ(s->trackCount(), c.tracks);
        const kv::Track* t = s->track(0);
        EXPECT_EQ(t->name(), c.firstName);
        // Parts left apart have one staff each, and the checks that follow need a second staff, so
        // those rows end here.
        if (c.tracks != 1) {
            EXPECT_EQ(t->staffCount(), 1);
            continue;
        }
        ASSERT_EQ(t->staffCount(), 2);
        // E5 is 76 and C3 is 48. The first part must become the upper staff and the second the
        // lower, so swapped staves would fail here and again at the clefs.
        EXPECT_EQ(beat(*s, 0, 0, 0, 0, 0)->note(0)->pitch(), 76);
        EXPECT_EQ(beat(*s, 0, 0, 0, 0, 1)->note(0)->pitch(), 48);
        EXPECT_EQ(t->bar(0, 0)->clef(), kv::Bar::Treble);
        EXPECT_EQ(t->bar(0, 1)->clef(), kv::Bar::Bass);
    }
}

TEST_F(MusicXmlNotation, AnImplicitMeasureThatCompletesABarContinuesIt)
{
    // 4/4: a whole bar, a half bar, then a half measure that changes the clef, and a whole bar;
    // what lies between the halves varies.
    const auto measures = [](const std::string& firstHalfEnd, const std::string& secondHalfStart,
                             bool implicit) {
        // The clef change stands in the second half on purpose. If the halves become one bar, the
        // change has to move to the middle of that bar. If they stay two bars, it opens the second
        // of them.
        const std::string attributes = "<attributes><divisions>1</divisions><time><beats>4</beats>"
                                       "<beat-type>4</beat-type></time><clef><sign>G</sign>"
                                       "<line>2</line></clef></attributes>";
        return std::string("<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>"
                           "<score-part id=\"P1\"><part-name>P1</part-name></score-part>"
                           "</part-list><part id=\"P1\"><measure number=\"1\">") +
               attributes + note("C5", 4) + "</measure><measure number=\"2\">" + note("D5", 2) +
               firstHalfEnd + "</measure><measure number=\"X1\"" +
               (implicit ? " implicit=\"yes\"" : "") + ">" + secondHalfStart +
               "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>" +
               note("E3", 2) + "</measure><measure number=\"3\">" + note("F3", 4) +
               "</measure></part></score-partwise>";
    };
    // A right barline of style "none" says that no line is printed between the halves. The rows
    // show that it is not needed for joining, and that it is not enough without the implicit mark.
    const std::string none = "<barline location=\"right\"><bar-style>none</bar-style></barline>";
    const std::string repeat =
        "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
        "direction=\"backward\"/></barline>";
    const struct
    {
        const char* name;
        std::string end, start;
        bool implicit;
        // Joined, the four measures of the file make three bars. Any repeat between the halves, or
        // a second half not marked implicit, keeps all four, since a repeat needs a bar line to
        // stand on.
        int bars;
    } cases[] = {
        {"implicit after a hidden barline", none, "", true, 3},
        {"implicit without a barline", "", "", true, 3},
        {"not implicit", none, "", false, 4},
        {"a repeat ends the first half", repeat, "", true, 4},
        {"a repeat starts the second half", "",
         "<barline location=\"left\"><repeat direction=\"forward\"/></barline>", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(measures(c.end, c.start, c.implicit));
        const kv::Track* t = s->track(0);
        ASSERT_EQ(t->barCount(), c.bars);
        // The checks below describe the joined bar, so the rows with four bars are done once the
        // count is right.
        if (c.bars != 3)
            continue;
        // One bar of four quarters: D5 then E3 at its middle, where the bass clef takes over.
        const kv::Bar* joined = t->bar(1);
        ASSERT_EQ(joined->voice(0)->beatCount(), 2);
        // The half note D5 fills the first two quarters, so E3 starts at 2. Its pitch, 52, shows
        // that the note of the implicit measure was kept in the bar before it.
        EXPECT_EQ(joined->voice(0)->beat(1)->soundingOffset(), utils::rational(2));
        EXPECT_EQ(joined->voice(0)->beat(1)->note(0)->pitch(), 52);
        EXPECT_EQ(joined->clef(), kv::Bar::Treble);
        ASSERT_EQ(joined->clefChanges().size(), 1u);
        EXPECT_EQ(joined->clefChanges()[0].offset, utils::rational(2));
        EXPECT_EQ(joined->clefChanges()[0].clef, kv::Bar::Bass);
        // The bass clef that came in at the middle of the joined bar goes on into the next one,
        // just as it would have from a bar of its own.
        EXPECT_EQ(t->bar(2)->clef(), kv::Bar::Bass);
        EXPECT_EQ(t->bar(2)->voice(0)->beat(0)->note(0)->pitch(), 53);
    }
}

TEST_F(MusicXmlNotation, AShortFirstMeasureMarkedImplicitOrNumberedZeroIsAPickUp)
{
    // 3/4: a first measure of one or three quarters, then a full bar.
    const auto xml = [](const std::string& firstMeasure, int quarters) {
        // The caller passes the whole start tag of the first measure, as its number and implicit
        // mark are what is tested. In the three-quarter case note() writes an empty type, so the
        // duration alone tells the length.
        return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part "
               "id=\"P1\"><part-name>P1</part-name></score-part></part-list><part id=\"P1\">" +
               firstMeasure +
               "<attributes><divisions>1</divisions><time><beats>3</beats>"
               "<beat-type>4</beat-type></time></attributes>" +
               note("D5", quarters == 3 ? 3 : 1) + "</measure><measure number=\"1\">" +
               note("G4", 2) + note("A4", 1) + "</measure></part></score-partwise>";
    };
    // Two things must come together for a pick-up: the measure is shorter than its metre, and the
    // file marks it as implicit or numbers it 0. Three quarters in 3/4 numbered 0 are a full bar,
    // and one quarter numbered 1 is merely short, so neither is a pick-up.
    const struct
    {
        const char* name;
        std::string firstMeasure;
        int quarters;
        bool pickUp;
    } cases[] = {
        {"implicit", "<measure number=\"0\" implicit=\"yes\">", 1, true},
        {"numbered 0", "<measure number=\"0\">", 1, true},
        {"numbered 0 and full", "<measure number=\"0\">", 3, false},
        {"numbered 1", "<measure number=\"1\">", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(xml(c.firstMeasure, c.quarters));
        ASSERT_EQ(s->barCount(), 2);
        EXPECT_EQ(s->masterTrack()->hasAnacrusis(), c.pickUp);
    }
}

// Bars are numbered as the file counts its measures: from the first counted measure's own number
// on, an implicit measure or a measure split off the one before (6a after 6) not counted and
// showing no number.
TEST_F(MusicXmlNotation, BarsAreNumberedAsTheFileCountsThem)
{
    // One measure of the file by its number text, implicit mark and length. The number is text
    // because files write "6a", "X1" or nothing there. `before` and `after` are raw XML around the
    // notes, used for the repeat barlines.
    struct Measure
    {
        const char* number;
        bool implicit;
        int quarters; // of C5 in 4/4
        std::string before = {}, after = {};
    };
    const auto xml = [](const std::vector<Measure>& measures) {
        std::string body;
        for (std::size_t i = 0; i < measures.size(); ++i) {
            const Measure& m = measures[i];
            body += std::string("<measure number=\"") + m.number + "\"" +
                    (m.implicit ? " implicit=\"yes\"" : "") + ">";
            if (i == 0)
                body += "<attributes><divisions>1</divisions><time><beats>4</beats>"
                        "<beat-type>4</beat-type></time></attributes>";
            body += m.before;
            // Splits the length into wholes, halves and quarters, since note() has a type for 4, 2
            // and 1 but not for 3. A measure of three quarters becomes a half and a quarter.
            for (int left = m.quarters; left > 0;) {
                const int d = left >= 4 ? 4 : left >= 2 ? 2 : 1;
                body += note("C5", d);
                left -= d;
            }
            body += m.after + "</measure>";
        }
        return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part "
               "id=\"P1\"><part-name>P1</part-name></score-part></part-list><part id=\"P1\">" +
               body + "</part></score-partwise>";
    };
    const std::string repeatEnd = "<barline location=\"right\"><bar-style>light-heavy</bar-style>"
                                  "<repeat direction=\"backward\"/></barline>";
    const std::string repeatStart = "<barline location=\"left\"><bar-style>heavy-light</bar-style>"
                                    "<repeat direction=\"forward\"/></barline>";
    // The expected numbers follow the file. "6a" is the second half of bar 6, so it repeats the 6
    // and shows nothing. The implicit X1 after the repeat repeats the 2 in the same way. An
    // implicit measure in front of bar 84 is 83 and an implicit measure 0 is 0, both without a
    // printed number, even where the measure is full.
    const struct
    {
        const char* name;
        std::vector<Measure> measures;
        std::vector<int> numbers;       // of each bar
        // The text is used in two ways: an empty one says that the bar shows no number, and any
        // other that it shows the one from `numbers`. The text itself is not compared.
        std::vector<const char*> shown; // "" where a bar shows none
    } cases[] = {
        {"numbered from 1",
         {{"1", false, 4}, {"2", false, 4}, {"3", false, 4}},
         {1, 2, 3},
         {"1", "2", "3"}},
        {"not numbered", {{"", false, 4}, {"", false, 4}}, {1, 2}, {"1", "2"}},
        {"an excerpt from bar 84", {{"84", false, 4}, {"85", false, 4}}, {84, 85}, {"84", "85"}},
        {"a bar split as 6 and 6a",
         {{"5", false, 4}, {"6", false, 2}, {"6a", false, 2}, {"7", false, 4}},
         {5, 6, 6, 7},
         {"5", "6", "", "7"}},
        {"an implicit measure after a repeat in mid-piece",
         {{"0", true, 1},
          {"1", false, 4},
          {"2", false, 3, {}, repeatEnd},
          {"X1", true, 1, repeatStart},
          {"3", false, 4}},
         {0, 1, 2, 2, 3},
         {"", "1", "2", "", "3"}},
        {"a full implicit measure 0",
         {{"0", true, 4}, {"1", false, 4}, {"2", false, 4}},
         {0, 1, 2},
         {"", "1", "2"}},
        {"a short implicit measure 0", {{"0", true, 1}, {"1", false, 4}}, {0, 1}, {"", "1"}},
        {"an implicit measure before bar 84",
         {{"83", true, 1}, {"84", false, 4}, {"85", false, 4}},
         {83, 84, 85},
         {"", "84", "85"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(xml(c.measures));
        const kv::MasterTrack* master = s->masterTrack();
        ASSERT_EQ(master->masterBarCount(), int(c.numbers.size()));
        for (int bar = 0; bar < master->masterBarCount(); ++bar) {
            SCOPED_TRACE(bar);
            EXPECT_EQ(KVBarNumbering::numberOfIndex(master, bar), c.numbers[std::size_t(bar)]);
            const bool shown = *c.shown[std::size_t(bar)] != 0;
            EXPECT_EQ(KVBarNumbering::isNumberShown(master, bar), shown);
            // The way back from a number to a bar is tested only for bars that show theirs. Two
            // bars can share a number, as 6 and 6a do, and the lookup must then give the one that
            // prints it.
            if (shown)
                EXPECT_EQ(KVBarNumbering::indexOfNumber(master, c.numbers[std::size_t(bar)]), bar);
        }
    }
}

// The counterpart of the joined guitar. Here something speaks against joining, so each part stays
// a track of its own, and neither track gains the staff kind of the other.
TEST_F(MusicXmlNotation, PartsShowTheStavesTheyWrite)
{
    // Not grouped, or grouped with other notes: two tracks, each with the staves it writes,
    // the tablature's hidden name not printed.
    const std::string otherNotes = "<note><pitch><step>D</step><octave>3</octave></pitch>"
                                   "<duration>4</duration><type>whole</type><notations>"
                                   "<technical><string>4</string><fret>0</fret></technical>"
                                   "</notations></note>";
    // The same pitches in another rhythm: a quarter and a dotted half against two halves.
    const std::string otherRhythm =
        "<note><pitch><step>A</step><octave>2</octave></pitch><duration>1</duration><type>"
        "quarter</type><notations><technical><string>5</string><fret>0</fret></technical>"
        "</notations></note><note><pitch><step>E</step><octave>3</octave></pitch><duration>3"
        "</duration><type>half</type><dot/><notations><technical><string>5</string><fret>7"
        "</fret></technical></notations></note>";
    // The three documents differ in the reason for staying apart: no group, a group with another
    // pitch, and a group with the same pitches in another rhythm. The outcome must be the same for
    // all.
    for (const std::string& xml :
         {guitarParts(false), guitarParts(true, otherNotes), guitarParts(true, otherRhythm)}) {
        auto s = load(xml);
        ASSERT_EQ(s->trackCount(), 2);
        const kv::Track* notation = s->track(0);
        const kv::Track* tab = s->track(1);
        EXPECT_TRUE(notation->hasStandardNotation());
        EXPECT_FALSE(notation->hasTablature());
        EXPECT_FALSE(notation->isNameHidden());
        // The second track shows tablature alone and keeps the file's wish that the name "TAB" is
        // not printed. The name itself is still there to be read.
        EXPECT_FALSE(tab->hasStandardNotation());
        EXPECT_TRUE(tab->hasTablature());
        EXPECT_TRUE(tab->isNameHidden());
        EXPECT_EQ(tab->name(), "TAB");
    }
}

// A guitar as one part of two staves: the notation staff, then the tablature staff.
std::string guitarStaves(const std::string& notation, const std::string& tab)
{
    // The tuning is tied to staff 2 with a number, as the notation staff must not receive it. The
    // notation has to last four quarters, since the backup before the tablature goes back exactly
    // that far. There is no transposition, so both staves are read at the pitch they write.
    const std::string tuning = standardTuning("<staff-details number=\"2\">");
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part "
           "id=\"P1\"><part-name>Guitar</part-name></score-part></part-list><part id=\"P1\">"
           "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
           "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G"
           "</sign><line>2</line></clef><clef number=\"2\"><sign>TAB</sign><line>5</line>"
           "</clef>" +
           tuning + "</attributes>" + notation + "<backup><duration>4</duration></backup>" + tab +
           "</measure></part></score-partwise>";
}

// A note of one staff, with the string and fret of a tablature staff.
std::string staffNote(const std::string& pitch, int duration, int staff, int string = 0,
                      int fret = 0)
{
    // String 0 means that no string and fret are written, which suits the notation staff.
    // Otherwise the string counts from 1 at the high E, so string 3 fret 0 is the open G3.
    std::string extra = "<staff>" + std::to_string(staff) + "</staff>";
    if (string > 0)
        extra += "<notations><technical><string>" + std::to_string(string) + "</string><fret>" +
                 std::to_string(fret) + "</fret></technical></notations>";
    return note(pitch, duration, extra);
}

TEST_F(MusicXmlNotation, ANotationAndATablatureOfDifferentNotesKeepEveryNote)
{
    // The same notes make one track that shows both; other pitches, another rhythm or rests
    // against notes keep each staff's notes in a track of its own. Strings and frets that do not
    // give the written pitch are left out: the note keeps its pitch.
    const std::string fourQuarters = staffNote("G3", 1, 1) + staffNote("A3", 1, 1) +
                                     staffNote("B3", 1, 1) + staffNote("C4", 1, 1);
    // The same four notes where a guitar plays them: G3 and A3 on string 3 at frets 0 and 2, B3
    // and C4 on string 2 at frets 0 and 1. The rows that must end as one track depend on these
    // agreeing with fourQuarters in pitch and rhythm.
    const std::string sameTab = staffNote("G3", 1, 2, 3, 0) + staffNote("A3", 1, 2, 3, 2) +
                                staffNote("B3", 1, 2, 2, 0) + staffNote("C4", 1, 2, 2, 1);
    const auto wholeRest = [](int staff) {
        return "<note><rest/><duration>4</duration><type>whole</type><staff>" +
               std::to_string(staff) + "</staff></note>";
    };
    // The four notes of sameTab on these strings and frets, as the file writes them.
    const auto tabOf = [](const std::array<const char*, 4>& pairs) {
        // The pitches are fixed and the strings and frets vary, given as XML text so that
        // impossible values can be written too. This separates what the note is from where the
        // file says it is played.
        const char* pitches[] = {"G3", "A3", "B3", "C4"};
        std::string out;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            out += note(pitches[i], 1,
                        std::string("<staff>2</staff><notations><technical>") + pairs[i] +
                            "</technical></notations>");
        return out;
    };
    // Four ways for a position not to exist: string 0, string 99, a negative fret and a fret far
    // past any neck. The written pitch is sound in each, so no note may be lost.
    const std::string someBadFrets =
        tabOf({"<string>0</string><fret>0</fret>", "<string>99</string><fret>2</fret>",
               "<string>3</string><fret>-5</fret>", "<string>2</string><fret>1000</fret>"});
    // C4 as the open B string, B3 at the B string's 99th fret (pitch 158).
    const std::string otherPitches =
        tabOf({"<string>3</string><fret>0</fret>", "<string>3</string><fret>2</fret>",
               "<string>2</string><fret>99</fret>", "<string>2</string><fret>0</fret>"});
    // Written an octave above the sound on both staves, as an octave clef writes a guitar.
    const std::string octaveUp = staffNote("G4", 1, 1) + staffNote("A4", 1, 1) +
                                 staffNote("B4", 1, 1) + staffNote("C5", 1, 1);
    // The frets are those of sameTab while both staves write an octave higher. A distance of one
    // octave is accepted as a way of writing, and the notes end at the pitch of the frets: 55 for
    // the first one, not the 67 of G4.
    const std::string octaveUpTab = staffNote("G4", 1, 2, 3, 0) + staffNote("A4", 1, 2, 3, 2) +
                                    staffNote("B4", 1, 2, 2, 0) + staffNote("C5", 1, 2, 2, 1);
    const char* leftOut = "the string and fret of 4 notes were left out: they did not give the "
                          "written pitch";
    const std::string oneWhole = staffNote("G3", 4, 2, 3, 0);
    // Quarter, half, quarter against the half, quarter, quarter of the notation below. The pitches
    // are the same in the same order, so only the rhythm tells the staves apart.
    const std::string otherRhythm =
        staffNote("G3", 1, 2, 3, 0) + staffNote("A3", 2, 2, 3, 2) + staffNote("B3", 1, 2, 2, 0);
    const std::string otherRhythmNotation =
        staffNote("G3", 2, 1) + staffNote("A3", 1, 1) + staffNote("B3", 1, 1);
    // Three notes as in sameTab, then a <forward> over the last quarter, so that the tablature
    // still fills the bar and just misses the final C4.
    const std::string sameRhythm = staffNote("G3", 1, 2, 3, 0) + staffNote("A3", 1, 2, 3, 2) +
                                   staffNote("B3", 1, 2, 2, 0) +
                                   "<forward><duration>1</duration>"
                                   "</forward>";
    // G3, A3, B3 and C4 as MIDI pitches. Every row that checks pitches expects these, whatever
    // strings, frets or octave the file wrote.
    const std::vector<int> written = {55, 57, 59, 60};
    const struct
    {
        const char* name;
        std::string notation, tab;
        // One entry per track, so its size is also the expected track count: {4, 1} is two tracks
        // with four notes and one note. The row of rests against rests expects {0}, a single track
        // without notes, as nothing would be lost by joining.
        std::vector<int> beats;   // notes of each track's first bar
        // Left empty, the pitches are not compared, so an empty list does not mean a track without
        // notes.
        std::vector<int> pitches; // of the last track's first bar, when checked
        const char* warning;      // the whole load warning, or nullptr for none
    } cases[] = {
        {"the same notes", fourQuarters, sameTab, {4}, written, nullptr},
        {"four quarters over one whole note", fourQuarters, oneWhole, {4, 1}, {}, nullptr},
        {"the same pitches in another rhythm",
         otherRhythmNotation,
         otherRhythm,
         {3, 3},
         {},
         nullptr},
        {"one note fewer", fourQuarters, sameRhythm, {4, 3}, {}, nullptr},
        {"rests against notes", wholeRest(1), sameTab, {0, 4}, written, nullptr},
        {"rests against rests", wholeRest(1), wholeRest(2), {0}, {}, nullptr},
        {"strings and frets off the staff", fourQuarters, someBadFrets, {4}, written, leftOut},
        {"frets of other pitches",
         fourQuarters,
         otherPitches,
         {4},
         written,
         "the string and fret of 2 notes were left out: they did not give the written pitch"},
        {"written an octave above the frets", octaveUp, octaveUpTab, {4}, written, nullptr},
        {"rests against notes of bad frets", wholeRest(1), someBadFrets, {0, 4}, written, leftOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(guitarStaves(c.notation, c.tab));
        ASSERT_EQ(s->trackCount(), int(c.beats.size()));
        // The whole text must match and be the only warning. Without an expected text there must
        // be no warning, so joining or parting the staves may not be reported as a loss.
        if (c.warning) {
            ASSERT_EQ(s->loadWarnings().size(), 1u);
            EXPECT_EQ(s->loadWarnings()[0], c.warning);
        } else {
            EXPECT_TRUE(s->loadWarnings().empty());
        }
        int notes = 0;
        std::vector<int> pitches;
        for (int t = 0; t < s->trackCount(); ++t) {
            const kv::Track* track = s->track(t);
            EXPECT_EQ(track->name(), "Guitar");
            EXPECT_EQ(track->staffCount(), 1);
            const kv::Voice* v = track->bar(0)->voice(0);
            int inBar = 0;
            // Cleared for every track, so that after the loop the list holds the notes of the last
            // one. With two tracks that is the tablature, where positions may have been dropped,
            // and with one it is the joined track.
            pitches.clear();
            for (const kv::Beat* b : v->beats()) {
                inBar += b->noteCount();
                for (const kv::Note* n : b->notes())
                    pitches.push_back(n->pitch());
            }
            EXPECT_EQ(inBar, c.beats[std::size_t(t)]) << t;
            notes += inBar;
        }
        if (!c.pitches.empty()) {
            EXPECT_EQ(pitches, c.pitches);
        }
        // One entry means that the staves were joined, and the track must then show both kinds.
        // The checks after this one belong to the two-track rows.
        if (c.beats.size() == 1) {
            EXPECT_TRUE(s->track(0)->hasStandardNotation());
            EXPECT_TRUE(s->track(0)->hasTablature());
            continue;
        }
        // The notation staff's track shows notation, the tablature's the frets it writes.
        EXPECT_TRUE(s->track(0)->hasStandardNotation());
        EXPECT_FALSE(s->track(0)->hasTablature());
        EXPECT_EQ(s->track(0)->bar(0)->clef(), kv::Bar::Treble);
        EXPECT_FALSE(s->track(1)->hasStandardNotation());
        EXPECT_TRUE(s->track(1)->hasTablature());
        // The first tablature note is G3 in each row that comes here. Model string 3, counted from
        // 0 at the low E, is the open G string. In the row of bad frets no position was usable,
        // and the same place is found from the pitch.
        const kv::Note* first = beat(*s, 0, 0, 0, 1)->note(0);
        EXPECT_EQ(first->string(), 3);
        EXPECT_EQ(first->fret(), 0);
    }
    // Words written for one staff stand on that staff's track.
    const auto words = [](const char* text, int staff) {
        // A direction carrying its own <staff>, as that is what ties the text to one of the two
        // staves.
        return std::string("<direction><direction-type><words>") + text +
               "</words></direction-type><staff>" + std::to_string(staff) + "</staff></direction>";
    };
    // The whole note against four quarters forces two tracks. Each text then has to follow its
    // staff, where otherwise both would land on the first track.
    auto s =
        load(guitarStaves(words("let it sound", 1) + fourQuarters, words("open G", 2) + oneWhole));
    ASSERT_EQ(s->trackCount(), 2);
    EXPECT_EQ(beat(*s, 0, 0, 0, 0)->freeText(), "let it sound");
    EXPECT_EQ(beat(*s, 0, 0, 0, 1)->freeText(), "open G");
}

TEST_F(MusicXmlNotation, ATablatureStaffStaysTablatureWhateverClefIsWritten)
{
    // A bass in tablature alone, or a guitar's notation and tablature staves of the same notes;
    // the second measure restates a clef for the tablature staff. A TAB staff without a tuning
    // is played on the standard strings.
    const std::string bassTuning =
        "<staff-details><staff-lines>4</staff-lines><staff-tuning line=\"1\"><tuning-step>E"
        "</tuning-step><tuning-octave>1</tuning-octave></staff-tuning><staff-tuning line=\"2\">"
        "<tuning-step>A</tuning-step><tuning-octave>1</tuning-octave></staff-tuning>"
        "<staff-tuning line=\"3\"><tuning-step>D</tuning-step><tuning-octave>2</tuning-octave>"
        "</staff-tuning><staff-tuning line=\"4\"><tuning-step>G</tuning-step><tuning-octave>2"
        "</tuning-octave></staff-tuning></staff-details>";
    // Two measures of the same A1 on string 3, open. The tuning stands in the first measure, and
    // `restated` is the clef written in the second, which might make a reader turn the staff into
    // ordinary notation.
    const auto bass = [&](const std::string& tuning, const std::string& restated) {
        const std::string n = "<note><pitch><step>A</step><octave>1</octave></pitch><duration>4"
                              "</duration><type>whole</type><notations><technical><string>3"
                              "</string><fret>0</fret></technical></notations></note>";
        return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>"
               "<score-part id=\"P1\"><part-name>Bass</part-name></score-part></part-list>"
               "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
               "<key><fifths>2</fifths></key><time><beats>4</beats><beat-type>4</beat-type>"
               "</time><clef><sign>TAB</sign><line>5</line></clef>" +
               tuning + "</attributes>" + n + "</measure><measure number=\"2\"><attributes>" +
               restated + "</attributes>" + n + "</measure></part></score-partwise>";
    };
    // The pair starts as one measure with the same G3 on both staves, so that it is joined into
    // one track.
    const std::string notation = staffNote("G3", 4, 1);
    const std::string tab = staffNote("G3", 4, 2, 3, 0);
    std::string pair = guitarStaves(notation, tab);
    // A second measure is put in just before the end of the part. The search text occurs once:
    // </part-list> and </part-name> do not match, because the bracket has to follow "part"
    // directly. The clef in the new measure is for staff 2, the tablature.
    pair.insert(pair.find("</part>"), "<measure number=\"2\"><attributes><clef number=\"2\">"
                                      "<sign>F</sign><line>4</line></clef></attributes>" +
                                          notation + "<backup><duration>4</duration></backup>" +
                                          tab + "</measure>");
    const struct
    {
        const char* name;
        std::string xml;
        bool notation;
        // The clef the bars keep. A bass shown as tablature alone has the bass clef in both bars
        // whatever is restated, and the joined guitar keeps the treble clef of its notation staff.
        int clef; // of the track's bars
    } cases[] = {
        {"TAB restated", bass(bassTuning, "<clef><sign>TAB</sign><line>5</line></clef>"), false,
         kv::Bar::Bass},
        {"bass clef written", bass(bassTuning, "<clef><sign>F</sign><line>4</line></clef>"), false,
         kv::Bar::Bass},
        {"treble clef written", bass(bassTuning, "<clef><sign>G</sign><line>2</line></clef>"),
         false, kv::Bar::Bass},
        {"no tuning",
         bass("<staff-details><staff-lines>4</staff-lines></staff-details>",
              "<clef><sign>F</sign><line>4</line></clef>"),
         false, kv::Bar::Bass},
        {"a clef for the pair's tablature", pair, true, kv::Bar::Treble},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(c.xml);
        ASSERT_EQ(s->trackCount(), 1);
        const kv::Track* t = s->track(0);
        EXPECT_TRUE(t->isStringed());
        EXPECT_TRUE(t->hasTablature());
        EXPECT_EQ(t->hasStandardNotation(), c.notation);
        ASSERT_EQ(t->barCount(), 2);
        for (int bar = 0; bar < 2; ++bar) {
            SCOPED_TRACE(bar);
            EXPECT_EQ(t->bar(bar)->clef(), c.clef);
            const kv::Note* n = t->bar(bar)->voice(0)->beat(0)->note(0);
            ASSERT_NE(n, nullptr);
            // `notation` also tells the instruments apart. On the guitar the file's string 3 of
            // six is model string 3, the open G. On the bass string 3 of four is model string 1,
            // the open A. The row without a tuning expects the same place on the standard strings.
            EXPECT_EQ(n->string(), c.notation ? 3 : 1);
            EXPECT_EQ(n->fret(), 0);
        }
    }
}

// In a part shown as tablature alone, the file's string and fret make the note wherever the
// instrument has them (sounding their pitch, with a warning where the written one differs); the
// written pitch finds a string only where they are not given or not valid, and a note is left out
// only when neither holds.
TEST_F(MusicXmlNotation, ATablatureOnlyPartPlaysTheStringsAndFretsItWrites)
{
    const std::string bassTuning =
        "<staff-details><staff-lines>4</staff-lines><staff-tuning line=\"1\"><tuning-step>E"
        "</tuning-step><tuning-octave>1</tuning-octave></staff-tuning><staff-tuning line=\"2\">"
        "<tuning-step>A</tuning-step><tuning-octave>1</tuning-octave></staff-tuning>"
        "<staff-tuning line=\"3\"><tuning-step>D</tuning-step><tuning-octave>2</tuning-octave>"
        "</staff-tuning><staff-tuning line=\"4\"><tuning-step>G</tuning-step><tuning-octave>2"
        "</tuning-octave></staff-tuning></staff-details>";
    // A quarter note written at pitch, on a string (1 = the highest) and fret when string > 0.
    const auto fretted = [](const std::string& pitch, int string, int fret, bool chord = false) {
        // String 0 leaves out the whole technical mark, so the note has nothing but its pitch. A
        // chord note gets <chord/> in front and shares the time of the note before it.
        std::string technical;
        if (string > 0)
            technical = "<notations><technical><string>" + std::to_string(string) +
                        "</string><fret>" + std::to_string(fret) +
                        "</fret></technical></notations>";
        return note(pitch, 1, technical, chord ? "<chord/>" : "");
    };
    // Nine notes in two measures. In the first, G0, F0 and B flat 0 are all written on the open
    // low string, which sounds E1. In the second, strings 9 and 7 do not exist on a bass, D2 and
    // E2 share string 3 at one time, and the last D2 has no position at all.
    auto s = load(score(
        {{"<clef><sign>TAB</sign><line>5</line></clef>" + bassTuning,
          {fretted("G0", 4, 0) + fretted("F0", 4, 0) + fretted("Bb0", 4, 0) + fretted("A1", 4, 5),
           fretted("A1", 9, 0) + fretted("C0", 7, 0) + fretted("D2", 3, 5) +
               fretted("E2", 3, 7, true) + fretted("D2", 0, 0)}}}));
    ASSERT_EQ(s->trackCount(), 1);
    const kv::Track* t = s->track(0);
    ASSERT_TRUE(t->isStringed());
    EXPECT_FALSE(t->hasStandardNotation());
    const struct
    {
        int bar, voice, beat;
        // The last entry is what sounds. String 4 of four is model string 0, and open it gives 28
        // whatever pitch was written. Fret 5 on it gives 33, which is the A1 the file writes. An
        // empty list is a beat without notes, left where the C0 could not be placed.
        std::vector<std::array<int, 3>> notes; // model string (0 = lowest), fret, pitch
    } cases[] = {
        {0, 0, 0, {{0, 0, 28}}},
        {0, 0, 1, {{0, 0, 28}}},
        {0, 0, 2, {{0, 0, 28}}},
        {0, 0, 3, {{0, 5, 33}}},
        // No 9th string: A1 on the open A string.
        {1, 0, 0, {{1, 0, 33}}},
        // No 7th string, and no string sounds C0.
        {1, 0, 1, {}},
        // Two notes written on one string at one time: the second in a voice of its own.
        {1, 0, 2, {{1, 5, 38}}},
        {1, 1, 0, {{1, 7, 40}}},
        // No string and fret written: the lowest fret that gives D2.
        {1, 0, 3, {{2, 0, 38}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bar) + "/" + std::to_string(c.voice) + ":" +
                     std::to_string(c.beat));
        const kv::Voice* v = t->bar(c.bar)->voice(c.voice);
        // The beat-th beat drawn in the voice (hidden rests keep the time before it).
        const kv::Beat* b = nullptr;
        // Counts only beats that are drawn. The second voice holds just the E2 in the middle of
        // the bar, and the hidden rest before it must not count as beat 0.
        int index = 0;
        for (kv::Beat* candidate : v->beats()) {
            if (candidate->attribute(kv::attr::BeatHidden, utils::Variant(0)).getInt())
                continue;
            if (index++ == c.beat)
                b = candidate;
        }
        ASSERT_NE(b, nullptr);
        std::vector<std::array<int, 3>> notes;
        for (const kv::Note* n : b->notes())
            notes.push_back({n->string(), n->fret(), n->pitch()});
        EXPECT_EQ(notes, c.notes);
        // In the first voice the beats are quarters, so the index is also the offset. The one beat
        // of the second voice belongs to the third quarter, so its index 0 has to give 2.
        EXPECT_EQ(b->soundingOffset(), utils::rational(c.beat + (c.voice == 1 ? 2 : 0)));
    }
    // The open E string is not spelled as the B flat written for it.
    EXPECT_EQ(beat(*s, 0, 2)->note(0)->spelling().step, -1);
    // All losses are told in one warning, clause by clause: the C0 that no string sounds, the two
    // strings that do not exist, and the three notes whose fret sounds another pitch than the
    // written one.
    ASSERT_EQ(s->loadWarnings().size(), 1u);
    EXPECT_EQ(s->loadWarnings()[0],
              "1 of 9 notes were left out: 1 found no free string within the frets; the string "
              "and fret of 2 notes were left out: the instrument has no such string and fret; 3 "
              "tablature notes sound their string and fret, not the pitch written for them");
}

TEST_F(MusicXmlNotation, FingeringsKeepTheirDigitsAndLetters)
{
    // The model counts a stringed hand from the thumb (1 thumb, 2 to 5 the fingers 1 to 4) and a
    // pitched hand by its digits; 6 is an open string for both, the right hand p i m a c 1 to 5.
    const struct
    {
        const char* text;
        // 0 stands for no finger. "5" counts for the pitched hand but not for the stringed one,
        // and "t" is the other way round. A letter the tables do not know, such as "x", gives 0
        // throughout.
        int pitchedLeft, stringedLeft, right;
    } cases[] = {
        {"0", 6, 6, 0}, {"1", 1, 2, 0}, {"2", 2, 3, 0}, {"3", 3, 4, 0},
        {"4", 4, 5, 0}, {"5", 5, 0, 0}, {"t", 0, 1, 0}, {"p", 0, 0, 1},
        {"i", 0, 0, 2}, {"m", 0, 0, 3}, {"a", 0, 0, 4}, {"x", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Both elements are tried with each text and must give the same result. The hand is
        // therefore chosen by the sign, with digits and t for the left and p i m a for the right,
        // and not by the element it was written in.
        for (const bool pluck : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (pluck ? " pluck" : " fingering"));
            const char* element = pluck ? "pluck" : "fingering";
            const std::string technical = std::string("<notations><technical><") + element + ">" +
                                          c.text + "</" + element + "></technical></notations>";
            // A violin and a guitar part without tablature, the same note.
            auto s = load(score({{"",
                                  {note("A4", 4, technical)},
                                  "<score-instrument id=\"I\">"
                                  "<instrument-name>Violin"
                                  "</instrument-name>"
                                  "</score-instrument>"},
                                 {"",
                                  {note("A4", 4, technical)},
                                  "<score-instrument id=\"I\">"
                                  "<instrument-name>Guitar"
                                  "</instrument-name>"
                                  "</score-instrument>"}}));
            // The two kinds of counting need two kinds of track. In this model the violin is not a
            // stringed track and the guitar is, even without a tablature staff, so the asserts
            // make sure that both paths are really tested.
            ASSERT_FALSE(s->track(0)->isStringed());
            ASSERT_TRUE(s->track(1)->isStringed());
            const kv::Note* violin = beat(*s, 0, 0, 0, 0)->note(0);
            const kv::Note* guitar = beat(*s, 0, 0, 0, 1)->note(0);
            EXPECT_EQ(violin->leftHandFingering(), c.pitchedLeft);
            EXPECT_EQ(guitar->leftHandFingering(), c.stringedLeft);
            EXPECT_EQ(guitar->rightHandFingering(), c.right);
        }
    }
}

// Every finger written on a note is kept: the first of each hand is the note's own (playback
// and tablature read it), the others follow with their hand, side and joint.
TEST_F(MusicXmlNotation, SeveralFingeringsOnOneNoteAreAllKept)
{
    using F = kv::Note::FurtherFingering;
    constexpr int Above = kv::Note::Above;
    constexpr int Below = kv::Note::Below;
    // Of several marks the first one for each hand goes to the note, and the rest keep the order
    // of the file. In the first row the leading "0" is stored as 6, an open string, and 1 to 5
    // follow with their sides. In the last row "x" is skipped, so 4 is the left hand's first
    // finger though it was written second.
    const struct
    {
        std::string marks;
        // `side` is the placement of the note's technical marks as a whole. Each further finger
        // has a side of its own, so the first row can have fingers above and below one note.
        int left, right, side;
        std::vector<F> further;
    } cases[] = {
        {"<fingering placement=\"above\">0</fingering><fingering placement=\"above\">1"
         "</fingering><fingering placement=\"above\">2</fingering><fingering placement=\"below"
         "\">3</fingering><fingering placement=\"below\">4</fingering><fingering placement=\""
         "below\">5</fingering>",
         6,
         0,
         Above,
         {{1, false, Above},
          {2, false, Above},
          {3, false, Below},
          {4, false, Below},
          {5, false, Below}}},
        {"<fingering>2</fingering><fingering substitution=\"yes\">3</fingering>",
         2,
         0,
         kv::Note::UsualSide,
         {{3, false, kv::Note::UsualSide, F::Substitution}}},
        {"<fingering>2</fingering><fingering alternate=\"yes\">3</fingering>",
         2,
         0,
         kv::Note::UsualSide,
         {{3, false, kv::Note::UsualSide, F::Alternate}}},
        {"<pluck placement=\"below\">a</pluck><pluck placement=\"below\">m</pluck>"
         "<pluck placement=\"below\">i</pluck>",
         0,
         4,
         Below,
         {{3, true, Below}, {2, true, Below}}},
        // Each hand keeps its own first finger; an unknown finger is left out.
        {"<pluck>p</pluck><fingering>x</fingering><fingering>4</fingering><pluck>i</pluck>",
         4,
         1,
         kv::Note::UsualSide,
         {{2, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marks);
        // No instrument is given, so the note is on a pitched track and the digits are taken as
        // they are: "2" is 2, where a stringed track would make it 3.
        auto s = load(score(
            {{"",
              {note("C5", 4, "<notations><technical>" + c.marks + "</technical></notations>")}}}));
        const kv::Note* n = beat(*s, 0, 0)->note(0);
        EXPECT_EQ(n->leftHandFingering(), c.left);
        EXPECT_EQ(n->rightHandFingering(), c.right);
        EXPECT_EQ(n->technicalPlacement(), c.side);
        EXPECT_EQ(n->furtherFingerings(), c.further);
    }
}

// Time a voice does not write (a forward, the start of a voice after a backup) and rests
// written hidden keep their time as rests that are not drawn; written rests stay shown.
TEST_F(MusicXmlNotation, UnwrittenTimeAndHiddenRestsAreHiddenRests)
{
    const std::string voice2 = "<voice>2</voice>";
    // Voice 1 fills the bar with a whole note, and the backup then returns to its start. All that
    // the rows write next belongs to voice 2 and starts at time 0.
    const std::string upper = note("C5", 4, "<voice>1</voice>") + "<backup><duration>4</duration>"
                                                                  "</backup>";
    // The <forward> elements name no voice, yet their time must appear in voice 2. In the first
    // row one quarter, a gap of two and one quarter give three beats, the middle one a hidden rest
    // at 1. The last two rows write the same music, with and without print-object="no", and differ
    // only in the hidden flag.
    const struct
    {
        const char* name;
        std::string voice2;
        // Per beat of voice 2: whether it is a rest, whether it is hidden, where it starts.
        std::vector<std::array<int, 3>> beats;
    } cases[] = {
        {"forward between notes",
         note("G4", 1, voice2) + "<forward><duration>2</duration></forward>" +
             note("F4", 1, voice2),
         {{0, 0, 0}, {1, 1, 1}, {0, 0, 3}}},
        {"voice starting late after a backup",
         "<forward><duration>1</duration></forward>" + note("G4", 1, voice2) +
             note("F4", 2, voice2),
         {{1, 1, 0}, {0, 0, 1}, {0, 0, 2}}},
        {"rest written hidden",
         note("G4", 1, voice2) +
             "<note print-object=\"no\"><rest/><duration>2</duration><voice>2</voice>"
             "<type>half</type></note>" +
             note("F4", 1, voice2),
         {{0, 0, 0}, {1, 1, 1}, {0, 0, 3}}},
        {"rest written shown",
         note("G4", 1, voice2) +
             "<note><rest/><duration>2</duration><voice>2</voice><type>half</type></note>" +
             note("F4", 1, voice2),
         {{0, 0, 0}, {1, 0, 1}, {0, 0, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(score({{"", {upper + c.voice2}}}));
        const kv::Voice* v = s->track(0)->bar(0)->voice(1);
        ASSERT_EQ(v->beatCount(), int(c.beats.size()));
        for (int i = 0; i < v->beatCount(); ++i) {
            SCOPED_TRACE(i);
            const kv::Beat* b = v->beat(i);
            EXPECT_EQ(b->isRest(), c.beats[size_t(i)][0] == 1);
            // A beat without the attribute counts as shown, which is what the default 0 stands
            // for.
            EXPECT_EQ(b->attribute(kv::attr::BeatHidden, utils::Variant(0)).getInt(),
                      c.beats[size_t(i)][1]);
            EXPECT_EQ(b->soundingOffset(), utils::rational(c.beats[size_t(i)][2]));
        }
        // The gaps must be filled completely. In the late start the hidden quarter, the quarter
        // and the half make 1 + 1 + 2 = 4, the whole bar.
        EXPECT_EQ(v->totalLength(), utils::rational(4));
    }
}

// What notation shows of one bar of a track's first staff, voice after voice ("|" between
// voices): each drawn beat as its value ("w", "h", "q", "8", "16" ...) with a "." a dot, "r" in
// front of a rest, "/n:m" for a tuplet; "R" for a voice whose one drawn rest lasts the bar (a
// bar rest); "cue" or "cue-full" for a cue beat, "nodot" for each note drawn without the dots;
// the printed lyrics in quotes. A beat the score does not print shows as "hidden" when its
// lyrics are printed, and not at all otherwise.
std::string drawnBar(const kv::Track& track, int bar)
{
    // Indexed by the distance from kv::RhythmValue::Whole, so the order must follow the model's
    // note values, each half as long as the one before.
    static const char* const values[] = {"w", "h", "q", "8", "16", "32", "64", "128", "256"};
    const kv::Bar* b = track.bar(bar, 0);
    const utils::rational barLength = b->masterBar()->theoricDuration();
    std::string out;
    for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
        std::vector<std::string> tokens;
        // Adds up all beats of the voice, also those that are not drawn. It is compared with the
        // bar's length further down, so a lone rest beside hidden time is judged by what the whole
        // voice lasts.
        utils::rational length;
        for (const kv::Beat* beat : b->voice(v)->beats()) {
            length += beat->length();
            const std::vector<kv::Note*> notes = beat->notes();
            // A rest is drawn unless its beat is marked hidden. A beat with notes is drawn as soon
            // as one of them is visible, so a chord with one hidden note still counts.
            const bool drawn =
                beat->isRest()
                    ? beat->attribute(kv::attr::BeatHidden, utils::Variant(0)).getInt() == 0
                    : std::any_of(notes.begin(), notes.end(),
                                  [](const kv::Note* n) { return !n->isHidden(); });
            std::string lyrics;
            // Lyrics are looked at for a drawn beat, or for a hidden one whose lyrics are marked
            // as printed. Empty lines are passed over, so the output does not tell which line a
            // text stood on.
            if (drawn || beat->attribute(kv::attr::BeatLyricsPrinted, utils::Variant(0)).getInt())
                for (int line = 0; line < kv::Beat::LyricsLines; ++line)
                    if (!beat->lyrics(line).empty())
                        lyrics += " '" + beat->lyrics(line) + "'";
            if (!drawn) {
                if (!lyrics.empty())
                    tokens.push_back("hidden" + lyrics);
                continue;
            }
            const kv::RhythmValue& r = beat->rhythm();
            std::string t = std::string(beat->isRest() ? "r" : "") +
                            values[r.getNoteValue() - kv::RhythmValue::Whole] +
                            std::string(std::size_t(r.getAugmentationDot()), '.');
            // The ratio packs two numbers: the low byte is how many notes are played and the rest
            // is in the time of how many. Three in the time of two is 2 * 256 + 3 = 515 and prints
            // as "/3:2".
            if (r.hasPrimaryTuplet())
                t += "/" + std::to_string(r.getPrimaryTupletRatio() & 0xff) + ":" +
                     std::to_string(r.getPrimaryTupletRatio() >> 8);
            // 0 is no cue, 2 a cue note at full size, and any other value a cue note of cue size.
            if (const int cue = beat->attribute(kv::attr::BeatCue, utils::Variant(0)).getInt())
                t += cue == 2 ? " cue-full" : " cue";
            for (const kv::Note* n : notes)
                if (n->areDotsHidden())
                    t += " nodot";
            tokens.push_back(t + lyrics);
        }
        // A voice with nothing to show leaves no trace, not even a separator, so the expected
        // strings need not mention the unused voices.
        if (tokens.empty())
            continue;
        if (!out.empty())
            out += " | ";
        // Turns a lone rest into "R" if the voice lasts exactly as long as the bar's metre. A
        // typed whole rest in 9/8 qualifies, while one of 2273 divisions at 480 a quarter in 4/4
        // does not and stays "rw". The tuplet test keeps a tuplet rest from passing as a bar rest.
        if (tokens.size() == 1 && tokens[0][0] == 'r' && length == barLength &&
            !b->voice(v)->beat(0)->rhythm().hasPrimaryTuplet())
            tokens = {"R"};
        for (std::size_t i = 0; i < tokens.size(); ++i)
            out += (i ? " " : "") + tokens[i];
    }
    return out;
}

// Each value, rest and lyric is drawn as the file prints it.
TEST_F(MusicXmlNotation, ValuesRestsAndLyricsAreDrawnAsPrinted)
{
    // A note: step, octave, duration, type, what goes inside <note> after and before them, and
    // the note's attributes.
    const auto pitched = [](const char* step, int octave, int duration, const std::string& type,
                            const std::string& extra = {}, const std::string& before = {},
                            const std::string& attributes = {}) {
        // More open than note(): the type is free text, so eighths and 32nds can be written, and
        // attributes can go on the <note> tag itself, where print-object and print-dot belong.
        return "<note" + attributes + ">" + before + "<pitch><step>" + step + "</step><octave>" +
               std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(duration) +
               "</duration><type>" + type + "</type>" + extra + "</note>";
    };
    // A half with four dots lasts 2 + 1 + 1/2 + 1/4 + 1/8 = 3.875 quarters, or 62 divisions of 16
    // to the quarter. The two divisions left in the bar are a 32nd.
    const std::string fourDots = "<dot/><dot/><dot/><dot/>";
    const auto rest = [](int duration, const std::string& type) {
        return "<note><rest/><duration>" + std::to_string(duration) + "</duration>" +
               (type.empty() ? "" : "<type>" + type + "</type>") + "</note>";
    };
    const auto time = [](int beats, int beatType, int divisions) {
        // A measure that starts with this replaces the 4/4 and the single division that score()
        // writes, because it comes later in the same measure.
        return "<attributes><divisions>" + std::to_string(divisions) + "</divisions><time><beats>" +
               std::to_string(beats) + "</beats><beat-type>" + std::to_string(beatType) +
               "</beat-type></time></attributes>";
    };
    const auto lyric = [](const std::string& text, int number = 1,
                          const std::string& attributes = {}) {
        return "<lyric number=\"" + std::to_string(number) + "\"" + attributes + "><text>" + text +
               "</text></lyric>";
    };
    const std::string hidden = " print-object=\"no\"";
    const std::string cue = "<cue/>";
    const struct
    {
        const char* name;
        std::vector<std::string> measures;
        // In the lyrics row a hidden note shows nothing unless its own print-lyric or the lyric's
        // print-object says yes, so "E" vanishes and "H" remains. In the dotted chord one note of
        // three loses its dot, hence a single "nodot". The short four-dotted half has 2966
        // divisions where 2976 would be exact, and is still drawn as written.
        std::vector<std::string> drawn; // drawnBar of each bar
    } cases[] = {
        {"a half with four dots, written, and from its duration alone",
         {time(4, 4, 16) + pitched("C", 5, 62, "half", fourDots) + pitched("D", 5, 2, "32nd"),
          "<note><pitch><step>C</step><octave>5</octave></pitch><duration>62</duration></note>" +
              pitched("D", 5, 2, "32nd")},
         {"h.... 32", "h.... 32"}},
        {"a half with four dots played a little shorter than written",
         {time(4, 4, 768) + pitched("C", 5, 2966, "half", fourDots) + pitched("D", 5, 106, "32nd")},
         {"h.... 32"}},
        {"rests written whole that fill a 9/8 and a 3/8 bar",
         {time(9, 8, 2) + rest(9, "whole"), time(3, 8, 2) + rest(3, "whole"),
          time(9, 8, 2) + rest(9, "")},
         {"R", "R", "R"}},
        {"cue notes at full size and cue-sized",
         {"<note>" + cue +
              "<pitch><step>E</step><octave>5</octave></pitch><duration>3</duration>"
              "<type size=\"full\">half</type><dot/></note>" +
              rest(1, "quarter"),
          pitched("G", 4, 2, "half", {}, cue) + pitched("A", 4, 2, "half", {}, cue)},
         {"h. cue-full rq", "h cue h cue"}},
        {"lyrics a note prints or not",
         {pitched("A", 4, 1, "quarter", lyric("A")) +
              pitched("A", 4, 1, "quarter", lyric("D"), {}, " print-lyric=\"no\"") +
              pitched("A", 4, 1, "quarter", lyric("E"), {}, hidden) +
              pitched("A", 4, 1, "quarter", lyric("H"), {}, hidden + " print-lyric=\"yes\""),
          pitched("A", 4, 1, "quarter", lyric("I1") + lyric("I2", 2, " print-object=\"no\"")) +
              pitched("A", 4, 1, "quarter", lyric("J1") + lyric("J2", 2, " print-object=\"yes\""),
                      {}, " print-lyric=\"no\"") +
              pitched("A", 4, 2, "half", lyric("L1") + lyric("L2", 2, " print-object=\"yes\""), {},
                      hidden)},
         {"q 'A' q hidden 'H'", "q 'I1' q 'J2' hidden 'L2'"}},
        {"a dot the file does not print",
         {pitched("D", 5, 3, "half", "<dot/>") +
          pitched("F", 5, 3, "half", "<dot/>", "<chord/>", " print-dot=\"no\"") +
          pitched("A", 5, 3, "half", "<dot/>", "<chord/>") + pitched("A", 4, 1, "quarter")},
         {"h. nodot q"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(score({{"", c.measures}}));
        const kv::Track* track = s->track(0);
        ASSERT_EQ(track->barCount(), int(c.drawn.size()));
        for (int b = 0; b < track->barCount(); ++b) {
            SCOPED_TRACE("bar " + std::to_string(b + 1));
            EXPECT_EQ(drawnBar(*track, b), c.drawn[std::size_t(b)]);
            // Whatever is drawn, the first voice has to last exactly as long as the metre of its
            // bar. This catches values that look right but leave a gap or run over.
            EXPECT_EQ(track->bar(b, 0)->voice(0)->totalLength(),
                      s->masterTrack()->masterBar(b)->theoricDuration());
        }
    }
}

// A value the file writes apart from its time, or a time no value has, is drawn as one value with
// no rest the file does not print, and every note starts where the file's durations put it.
TEST_F(MusicXmlNotation, ValuesApartFromTheirTimeDrawNoRests)
{
    // Each row chooses the finest unit of its durations. With 768 divisions to the quarter,
    // lengths that miss a common value by a few divisions can be written.
    const auto time = [](int beats, int beatType, int divisions) {
        return "<attributes><divisions>" + std::to_string(divisions) + "</divisions><time><beats>" +
               std::to_string(beats) + "</beats><beat-type>" + std::to_string(beatType) +
               "</beat-type></time></attributes>";
    };
    // A note of a duration, with a type or without one, and a rest.
    const auto pitched = [](int duration, const std::string& type = {}) {
        // Without a type the reader has the duration alone to choose a value from. With a type
        // that does not fit the duration, it has to show the one and keep the time of the other.
        return "<note><pitch><step>C</step><octave>5</octave></pitch><duration>" +
               std::to_string(duration) + "</duration>" +
               (type.empty() ? "" : "<type>" + type + "</type>") + "</note>";
    };
    const auto rest = [](int duration, const std::string& type, const std::string& attributes) {
        return "<note><rest" + attributes + "/><duration>" + std::to_string(duration) +
               "</duration>" + (type.empty() ? "" : "<type>" + type + "</type>") + "</note>";
    };
    // Two untyped notes of 1437 divisions miss the triple-dotted quarter, 1440, by three each, and
    // the last note has the six over: 198 against 192 for a 16th. They must be drawn as plain
    // values with no tiny rests between them. At 12 divisions to the quarter, 2 and 4 fit no plain
    // value and become a 16th and an eighth of a triplet.
    const struct
    {
        const char* name;
        std::string measure;
        const char* drawn;
        int divisions;
        // Where the file's own durations put each beat, given in the row's divisions: after 353
        // and 127 of 480 the third note starts at 480, exactly one quarter in, though the first is
        // drawn as a half.
        std::vector<int> onsets; // of the drawn beats, in divisions
    } cases[] = {
        {"untyped notes a little shorter than a four-dotted half and a triple-dotted quarter",
         time(4, 4, 768) + pitched(2966) + pitched(106),
         "h.... 32",
         768,
         {0, 2966}},
        {"untyped notes of 1437/768 and 198/768",
         time(4, 4, 768) + pitched(1437) + pitched(1437) + pitched(198),
         "q... q... 16",
         768,
         {0, 1437, 2874}},
        {"untyped notes of a value's exact length and of a triplet",
         time(2, 4, 12) + pitched(18) + pitched(2) + pitched(4),
         "q. 16/3:2 8/3:2",
         12,
         {0, 18, 20}},
        {"a typed half that lasts 353/480 quarters",
         time(4, 4, 480) + pitched(353, "half") + pitched(127, "16th") + pitched(960, "half") +
             pitched(480, "quarter"),
         "h 16 h q",
         480,
         {0, 353, 480, 1440}},
        {"a typed quarter lasting an eighth, and an eighth lasting a quarter",
         time(2, 4, 2) + pitched(1, "quarter") + pitched(2, "eighth") + pitched(1, "quarter"),
         "q 8 q",
         2,
         {0, 1, 3}},
        {"a measure rest of a bar the file writes longer than its metre",
         time(4, 4, 480) + rest(2273, "whole", " measure=\"yes\""),
         "rw",
         480,
         {0}},
        {"a measure rest without a type in a 5/4 bar",
         time(5, 4, 480) + rest(2400, "", " measure=\"yes\""),
         "R",
         480,
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(score({{"", {c.measure}}}));
        const kv::Track* track = s->track(0);
        EXPECT_EQ(drawnBar(*track, 0), c.drawn);
        // Hidden rests are left out, as in drawnBar(), so that the list lines up with the beats
        // that are seen. They may still be there to hold time.
        std::vector<utils::rational> onsets;
        for (const kv::Beat* b : track->bar(0, 0)->voice(0)->beats())
            if (!b->isRest() || b->attribute(kv::attr::BeatHidden, utils::Variant(0)).getInt() == 0)
                onsets.push_back(b->soundingOffset());
        // This check does not stop the test, so the loop after it runs to the shorter of the two
        // lists and cannot read past either.
        EXPECT_EQ(onsets.size(), c.onsets.size());
        for (std::size_t i = 0; i < std::min(onsets.size(), c.onsets.size()); ++i)
            EXPECT_EQ(onsets[i], utils::rational(c.onsets[i], c.divisions)) << "beat " << i;
    }
}

// Each note's sound lasts the file's duration, whatever value it shows.
TEST_F(MusicXmlNotation, NotesShownApartFromTheirTimeSoundTheirDuration)
{
    // The measure sets 768 divisions and gives both notes without a type: 2966 and 106 divisions,
    // together the 3072 of a 4/4 bar. They are drawn as a four-dotted half and a 32nd, whose exact
    // lengths would be 2976 and 96.
    auto s = load(score({{"",
                          {"<attributes><divisions>768</divisions></attributes>"
                           "<note><pitch><step>C</step><octave>5</octave></pitch>"
                           "<duration>2966</duration></note>"
                           "<note><pitch><step>D</step><octave>5</octave></pitch>"
                           "<duration>106</duration></note>"}}}));
    // What is played: each note from where the file starts it, for as long as the file says.
    const wyn::Timeline timeline = wyn::ScoreCompiler::compile(*s);
    ASSERT_EQ(timeline.tracks.size(), 1u);
    const std::vector<wyn::TimelineNote>& notes = timeline.tracks[0].notes;
    ASSERT_EQ(notes.size(), 2u);
    // Turns the file's divisions into playback ticks. The results need not be whole numbers, so
    // the comparisons allow one tick of difference, far less than what separates the sounding
    // length from the drawn one: ten divisions, or 10/768 of a quarter.
    constexpr double TicksPerDivision = double(wyn::kTicksPerQuarter) / 768;
    EXPECT_NEAR(double(notes[0].start), 0.0, 1.0);
    EXPECT_NEAR(double(notes[0].length), 2966 * TicksPerDivision, 1.0);
    // The second note must start where the first one ends by the file's count. If playback used
    // the drawn value, it would come ten divisions late.
    EXPECT_NEAR(double(notes[1].start), 2966 * TicksPerDivision, 1.0);
    EXPECT_NEAR(double(notes[1].length), 106 * TicksPerDivision, 1.0);
    // Two notes that fill the bar.
    const kv::Voice* v = s->track(0)->bar(0, 0)->voice(0);
    // The correction between drawn and sounding length may not show up as extra beats or rests,
    // and the bar still adds up to four quarters.
    EXPECT_EQ(v->beatCount(), 2);
    EXPECT_EQ(v->totalLength(), utils::rational(4));
}

// A fermata stands where the file writes it, on a note or on a rest.
TEST_F(MusicXmlNotation, FermatasOnRestsAreKept)
{
    const std::string fermata = "<notations><fermata type=\"upright\"/></notations>";
    const struct
    {
        const char* name;
        std::string measure;
        // Quarters from the start of the bar, in order. A fermata belongs to the bar and not to a
        // note, so one on a rest is found in the same list. One that is not printed is not kept.
        std::vector<utils::rational> positions;
    } cases[] = {
        {"on a quarter rest",
         note("C5", 1) + "<note><rest/><duration>1</duration><type>quarter</type>" + fermata +
             "</note>" + note("C5", 2),
         {1}},
        {"on a measure rest",
         "<note><rest measure=\"yes\"/><duration>4</duration>" + fermata + "</note>",
         {0}},
        {"on a note and a rest",
         note("C5", 2, fermata) + "<note><rest/><duration>2</duration><type>half</type>" + fermata +
             "</note>",
         {0, 2}},
        {"on a rest the fermata does not print",
         note("C5", 2) + "<note><rest/><duration>2</duration><type>half</type><notations>"
                         "<fermata print-object=\"no\"/></notations></note>",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(score({{"", {c.measure}}}));
        std::vector<utils::rational> positions;
        // Only the positions are gathered, so type and side of the fermatas play no part in this
        // test.
        for (const kv::MasterBar::FermataInfo& f : s->masterTrack()->masterBar(0)->fermatas())
            positions.push_back(f.position);
        EXPECT_EQ(positions, c.positions);
    }
}

// Each verse keeps its line: one whose syllable is not printed on a note leaves its line empty
// there, and verses of one number told apart by name alone are all kept.
TEST_F(MusicXmlNotation, LyricsKeepTheirVerseLines)
{
    const auto lyric = [](const std::string& text, const std::string& attributes) {
        // `attributes` must begin with a space, since it follows the tag's name directly. It
        // carries the number, the name and the print-object mark that tell verses apart.
        return "<lyric" + attributes + "><syllabic>single</syllabic><text>" + text +
               "</text></lyric>";
    };
    const struct
    {
        const char* name;
        std::vector<std::string> notes;              // the lyrics of each quarter note
        // In the second row the first note has two choruses of number 1 with the same name and
        // needs four lines. From then on number 2 is the fourth line, so "2B" on the next note
        // goes there with two empty lines between. A lyric with a name and no number finds the
        // line of its name.
        std::vector<std::vector<std::string>> lines; // per note, its lyrics by line
    } cases[] = {
        {"a verse's first syllable not printed",
         {lyric("I1", " number=\"1\"") + lyric("I2", " number=\"2\" print-object=\"no\"") +
              lyric("I3", " number=\"3\""),
          lyric("J1", " number=\"1\"") + lyric("J2", " number=\"2\"") +
              lyric("J3", " number=\"3\"")},
         {{"I1", "", "I3"}, {"J1", "J2", "J3"}}},
        {"lyrics of one number and other names",
         {lyric("Verse1A", " number=\"1\" name=\"Verse\"") +
              lyric("Chorus1A", " number=\"1\" name=\"Chorus\"") +
              lyric("AnotherChorus1A", " number=\"1\" name=\"Chorus\"") +
              lyric("Chorus2A", " number=\"2\" name=\"Chorus\""),
          lyric("1B", " number=\"1\"") + lyric("2B", " number=\"2\""),
          lyric("Verse1C", " number=\"1\" name=\"Verse\"") +
              lyric("Chorus2C", " number=\"2\" name=\"Chorus\""),
          lyric("VerseE", " name=\"Verse\"")},
         {{"Verse1A", "Chorus1A", "AnotherChorus1A", "Chorus2A"},
          {"1B", "", "", "2B"},
          {"Verse1C", "", "", "Chorus2C"},
          {"VerseE"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string measure;
        for (const std::string& lyrics : c.notes)
            measure += note("A4", 1, lyrics);
        // Each entry becomes a quarter note A4, so the index of an entry is also the index of its
        // beat.
        auto s = load(score({{"", {measure}}}));
        for (std::size_t n = 0; n < c.lines.size(); ++n) {
            SCOPED_TRACE("note " + std::to_string(n + 1));
            const kv::Beat* b = beat(*s, 0, int(n));
            std::vector<std::string> lines;
            for (int line = 0; line < kv::Beat::LyricsLines; ++line)
                lines.push_back(b->lyrics(line));
            // The model has a fixed count of lines. Empty ones at the end are cut before
            // comparing, while those in the middle stay, as they show that a verse kept its place.
            while (!lines.empty() && lines.back().empty())
                lines.pop_back();
            EXPECT_EQ(lines, c.lines[n]);
        }
    }
}

// Each slur keeps its own two ends: a chain (one ending where the next starts, in either order
// on that note) and a nest stay apart.
TEST_F(MusicXmlNotation, SlursKeepTheirOwnEnds)
{
    // In a chain one number is used again on the very note where it ends. Written stop first, that
    // is plain. In the other order the new start meets a slur that is still open under the same
    // number, and the stop after it must close the old one, not the new.
    const std::string stopThenStart =
        "<notations><slur number=\"1\" type=\"stop\"/><slur number=\"1\" type=\"start\"/>"
        "</notations>";
    const std::string startThenStop =
        "<notations><slur number=\"1\" type=\"start\"/><slur number=\"1\" type=\"stop\"/>"
        "</notations>";
    // Each pair counts the slurs that start and end on a beat. An inner note of a chain has {1,
    // 1}. In the nest the outer slur runs from beat 0 to 3 and the inner from 1 to 2. A slur
    // without an end leaves all pairs at zero, so it is not kept as a start either.
    const struct
    {
        const char* name;
        std::string measure;
        // Starts and ends of beats 0 to 3.
        std::array<std::pair<int, int>, 4> slurs;
    } cases[] = {
        {"chain",
         note("C4", 1, slur("start")) + note("D4", 1, stopThenStart) +
             note("E4", 1, stopThenStart) + note("F4", 1, slur("stop")),
         {{{1, 0}, {1, 1}, {1, 1}, {0, 1}}}},
        {"chain, start written first",
         note("C4", 1, slur("start")) + note("D4", 1, startThenStop) + note("E4", 1, slur("stop")) +
             note("F4"),
         {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}}},
        {"nest",
         note("C4", 1, slur("start", 1)) + note("D4", 1, slur("start", 2)) +
             note("E4", 1, slur("stop", 2)) + note("F4", 1, slur("stop", 1)),
         {{{1, 0}, {1, 0}, {0, 1}, {0, 1}}}},
        {"two from one note",
         note("C4", 1, slur("start", 1) + slur("start", 2)) + note("D4", 1, slur("stop", 2)) +
             note("E4") + note("F4", 1, slur("stop", 1)),
         {{{2, 0}, {0, 1}, {0, 0}, {0, 1}}}},
        {"never closed", note("C4", 1, slur("start")) + note("D4", 3), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(score({{"", {c.measure}}}));
        const kv::Voice* voice = s->track(0)->bar(0)->voice(0);
        // Stops at four beats, the size of the expected array, and earlier where the bar has
        // fewer, as in the last row with its two notes.
        for (int i = 0; i < voice->beatCount() && i < 4; ++i) {
            EXPECT_EQ(voice->beat(i)->slurStarts(), c.slurs[i].first) << "beat " << i;
            EXPECT_EQ(voice->beat(i)->slurEnds(), c.slurs[i].second) << "beat " << i;
        }
    }
}

// The side a slur is written on: placement, else orientation, on its start or else its stop;
// slurs from one note keep their own sides, the outer one first.
TEST_F(MusicXmlNotation, SlursKeepTheSideTheyAreWrittenOn)
{
    // A placement wins over an orientation when both are written, and a side on the stop counts if
    // the start has none. In the last row slur 1 ends on E4 and slur 2 on D4, so slur 1 is the
    // outer one and its side comes first in the list.
    const struct
    {
        const char* name;
        std::string measure;
        std::vector<int> placements; // of the first beat's slurs, outermost first
    } cases[] = {
        {"above",
         note("C4", 1, sided("start", "placement=\"above\"")) + note("D4", 1, slur("stop")) +
             note("E4", 2),
         {kv::Beat::SlurAbove}},
        {"below",
         note("C4", 1, sided("start", "placement=\"below\"")) + note("D4", 1, slur("stop")) +
             note("E4", 2),
         {kv::Beat::SlurBelow}},
        {"under",
         note("C4", 1, sided("start", "orientation=\"under\"")) + note("D4", 1, slur("stop")) +
             note("E4", 2),
         {kv::Beat::SlurBelow}},
        {"placement before orientation",
         note("C4", 1, sided("start", "placement=\"above\" orientation=\"under\"")) +
             note("D4", 1, slur("stop")) + note("E4", 2),
         {kv::Beat::SlurAbove}},
        {"on the stop only",
         note("C4", 1, slur("start")) + note("D4", 1, sided("stop", "orientation=\"over\"")) +
             note("E4", 2),
         {kv::Beat::SlurAbove}},
        {"not written",
         note("C4", 1, slur("start")) + note("D4", 1, slur("stop")) + note("E4", 2),
         {kv::Beat::SlurAuto}},
        {"two from one note",
         note("C4", 1,
              sided("start", "placement=\"below\"", 1) + sided("start", "placement=\"above\"", 2)) +
             note("D4", 1, slur("stop", 2)) + note("E4", 1, slur("stop", 1)) + note("F4"),
         {kv::Beat::SlurBelow, kv::Beat::SlurAbove}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(score({{"", {c.measure}}}));
        const kv::Beat* first = s->track(0)->bar(0)->voice(0)->beat(0);
        // The size of the expected list is also the number of slurs that must start here. The
        // assert comes first, as the loop asks for the side of each of them.
        ASSERT_EQ(first->slurStarts(), int(c.placements.size()));
        for (size_t i = 0; i < c.placements.size(); ++i)
            EXPECT_EQ(first->slurPlacement(int(i)), c.placements[i]) << "slur " << i;
    }
}

// A slur from a note of one voice to a note of another voice of the staff is kept as such, in
// the same bar or into a later one; the start's voice still plays legato up to it.
TEST_F(MusicXmlNotation, SlursIntoAnotherVoiceAreKept)
{
    const std::string v1 = "<voice>1</voice>";
    const std::string v2 = "<voice>2</voice>";
    const std::string back = "<backup><duration>4</duration></backup>";
    // Three measures of two voices. In the first a slur goes from voice 1 to voice 2 within the
    // bar. Slur 2 starts in the second measure and ends in the third, so it crosses both the voice
    // and the bar line.
    auto s = load(score(
        {{"",
          {note("G4", 2, v1 + sided("start", "placement=\"below\"")) + note("A4", 2, v1) + back +
               note("C4", 2, v2) + note("D4", 2, v2 + slur("stop")),
           note("G4", 2, v1 + slur("start", 2)) + note("A4", 2, v1) + back + note("C4", 4, v2),
           note("E5", 4, v1) + back + note("E4", 4, v2 + slur("stop", 2))}}}));
    const kv::Track* track = s->track(0);
    const kv::Beat* first = track->bar(0)->voice(0)->beat(0);
    // Such a slur is kept in voiceSlurs() and not among the beat's ordinary starts, and below its
    // end beat counts no slur end either. Code that pairs starts and ends within one voice would
    // otherwise find a start without its end.
    EXPECT_EQ(first->slurStarts(), 0);
    EXPECT_TRUE(first->hasLegato());
    ASSERT_EQ(first->voiceSlurs().size(), 1u);
    const kv::Beat* end = track->bar(0)->voice(1)->beat(1);
    // The fields are the voice of the end, how many bars later it lies, its offset in that bar,
    // and the side. The end is in voice 1 of the model, the file's voice 2, in the same bar.
    EXPECT_EQ(first->voiceSlurs()[0],
              (kv::Beat::VoiceSlur{1, 0, end->drawingOffset(), kv::Beat::SlurBelow}));
    EXPECT_EQ(end->slurEnds(), 0);
    // Into a later bar.
    const kv::Beat* second = track->bar(1)->voice(0)->beat(0);
    // Here the end lies one bar further on, at its very start, which gives 1 and an offset of 0.
    // No side was written, so it stays automatic.
    ASSERT_EQ(second->voiceSlurs().size(), 1u);
    EXPECT_EQ(second->voiceSlurs()[0],
              (kv::Beat::VoiceSlur{1, 1, utils::rational(0), kv::Beat::SlurAuto}));

    // The voice holding the end written first: its stop comes before the start.
    auto early = load(
        score({{"",
                {note("G4", 2, v1) + note("A4", 2, v1 + slur("stop")) + back +
                 note("G4", 2, v2 + sided("start", "placement=\"below\"")) + note("C5", 2, v2)}}}));
    // Voice 1 is read first, so the reader meets the stop on A4 before the backup leads to the
    // start in voice 2. The slur must still be found and be kept at its start, pointing from voice
    // 1 of the model back to voice 0.
    const kv::Bar* bar = early->track(0)->bar(0);
    ASSERT_EQ(bar->voice(1)->beat(0)->voiceSlurs().size(), 1u);
    EXPECT_EQ(
        bar->voice(1)->beat(0)->voiceSlurs()[0],
        (kv::Beat::VoiceSlur{0, 0, bar->voice(0)->beat(1)->drawingOffset(), kv::Beat::SlurBelow}));
}

TEST_F(MusicXmlNotation, AStringNumberPutsTheNoteOnItsString)
{
    const auto onString = [](int string) {
        // A string without a fret: the reader has to work out the fret from the pitch.
        return "<notations><technical><string>" + std::to_string(string) +
               "</string></technical></notations>";
    };
    // A4 sounds on the first string's fifth fret, the second's tenth or the third's fourteenth;
    // without a number, or with one the guitar does not have, the lowest fret is taken.
    auto s = load(score({{"",
                          {note("A4", 1, onString(2)) + note("A4", 1, onString(3)) + note("A4", 1) +
                           note("A4", 1, onString(9))},
                          "<score-instrument id=\"I\"><instrument-name>Guitar</instrument-name>"
                          "</score-instrument>"}}));
    // A4 is 69. Model string 5, the high E, is 64, so the fret is 5. String 4, the B, is 59 and
    // gives 10, and string 3, the G, is 55 and gives 14. The number is shown only where the file
    // wrote one that the guitar has, so number 9 falls back to the lowest fret and shows nothing.
    const struct
    {
        int string, fret;
        bool shown;
    } cases[] = {{4, 10, true}, {3, 14, true}, {5, 5, false}, {5, 5, false}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const kv::Note* n = beat(*s, 0, i)->note(0);
        EXPECT_EQ(n->string(), cases[i].string);
        EXPECT_EQ(n->fret(), cases[i].fret);
        EXPECT_EQ(n->showStringNumber(), cases[i].shown);
    }
}

// A chord of G#4 and Ab4 (one key) with only the Ab tied on: the tie continues the Ab, on a
// piano whichever of the two the file writes first, and on a guitar without tablature, which
// gives the first of them the lowest fret.
TEST_F(MusicXmlNotation, ATieBetweenUnisonsContinuesTheNoteOnItsStep)
{
    const std::string start = "<tie type=\"start\"/>";
    const std::string stop = "<tie type=\"stop\"/>";
    const std::string chord = "<chord/>";
    // The order matters because both notes are the same key. A reader that looks for the tie's
    // origin by pitch alone takes whichever note it finds first, so the piano is tried with both
    // orders.
    const struct
    {
        const char* instrument;
        bool sharpFirst;
    } cases[] = {{"Piano", true}, {"Piano", false}, {"Guitar", true}};
    for (const auto& [instrument, sharpFirst] : cases) {
        SCOPED_TRACE(std::string(instrument) + (sharpFirst ? ", G# first" : ", Ab first"));
        // <chord/> goes to whichever note is written second, as it ties a note to the one before.
        // The A flat also carries the start of the tie in both orders.
        const std::string sharp = note("G#4", 2, {}, sharpFirst ? "" : chord);
        const std::string flat = note("Ab4", 2, {}, (sharpFirst ? chord : "") + start);
        auto s =
            load(score({{"",
                         {(sharpFirst ? sharp + flat : flat + sharp) + note("Ab4", 2, {}, stop)},
                         std::string("<score-instrument id=\"I\"><instrument-name>") + instrument +
                             "</instrument-name></score-instrument>"}}));
        EXPECT_TRUE(s->loadWarnings().empty());
        kv::Beat* first = beat(*s, 0, 0);
        ASSERT_EQ(first->noteCount(), 2);
        const kv::Note* tiedOn = beat(*s, 0, 1)->note(0);
        ASSERT_TRUE(tiedOn->isTieDestination());
        for (const kv::Note* n : first->notes()) {
            // Step 5 is A. The pitch cannot tell the two notes apart, both being 68, so the test
            // goes by the written letter.
            const bool isFlat = n->displayedName().step == 5;
            SCOPED_TRACE(isFlat ? "Ab" : "G#");
            EXPECT_EQ(n->pitch(), 68);
            EXPECT_EQ(n->isTieOrigin(), isFlat);
            // The link is checked from both ends: the A flat points to the tied note and the tied
            // note back to it, while the G sharp points nowhere.
            EXPECT_EQ(n->tieDestination(), isFlat ? tiedOn : nullptr);
            if (isFlat) {
                EXPECT_EQ(tiedOn->tieOrigin(), n);
                // Written on the string of the note it holds on.
                EXPECT_EQ(tiedOn->string(), n->string());
            }
        }
        // The rest of the test follows strings through playback, which the piano does not have.
        if (!s->track(0)->isStringed())
            continue;
        // The Ab's string sounds through both halves, the G#'s stops after the first.
        const wyn::Timeline timeline = wyn::ScoreCompiler::compile(*s);
        // The tie must also be heard. Playback reports events per slot, which on this guitar is
        // the string, so the two notes of one pitch can be told apart by where they sound.
        ASSERT_EQ(timeline.tracks.size(), 1u);
        constexpr int Q = wyn::kTicksPerQuarter;
        std::map<int, double> ends; // slot (string) → last note off
        for (const wyn::PerformanceEvent& e : wyn::Performer::perform(timeline.tracks[0], 6, 4 * Q))
            if (e.kind == wyn::PerformanceKind::NoteOff)
                ends[e.slot] = std::max(ends[e.slot], e.tick);
        for (const kv::Note* n : first->notes())
            EXPECT_EQ(ends[n->string()], (n->displayedName().step == 5 ? 4 : 2) * Q);
    }
}

TEST_F(MusicXmlNotation, DrumNotesTakeTheirSoundFromTheInstrumentAndTheirLineFromTheFile)
{
    const auto unpitched = [](const char* step, int octave, const char* instrument) {
        // An unpitched note gives only the place where it is drawn. An empty `instrument` leaves
        // out the reference, and the reader then has to find the sound from that place.
        return std::string("<note><unpitched><display-step>") + step +
               "</display-step><display-octave>" + std::to_string(octave) +
               "</display-octave></unpitched><duration>1</duration>" +
               (*instrument ? std::string("<instrument id=\"") + instrument + "\"/>" : "") +
               "<type>quarter</type></note>";
    };
    // <midi-unpitched> counts from 1, so 41 is key 40 and 46 is key 45. The difference of one is
    // easily lost, and it would give every drum its neighbour's sound.
    const std::string instruments =
        "<score-instrument id=\"snare\"><instrument-name>Snare</instrument-name>"
        "</score-instrument><score-instrument id=\"tom\"><instrument-name>Tom</instrument-name>"
        "</score-instrument>"
        "<midi-instrument id=\"snare\"><midi-unpitched>41</midi-unpitched></midi-instrument>"
        "<midi-instrument id=\"tom\"><midi-unpitched>46</midi-unpitched></midi-instrument>";
    const std::string measure = unpitched("C", 5, "snare") + unpitched("E", 5, "tom") +
                                unpitched("F", 4, "") + unpitched("A", 5, "");
    auto five = load(score({{"<clef><sign>percussion</sign></clef>", {measure}, instruments}}));
    // The percussion clef together with notes that have no pitch makes a drum kit. The clef alone
    // does not, as the test of the clefs shows.
    ASSERT_EQ(five->track(0)->instrument()->id(), "drums");
    const struct
    {
        int key;
        // Lines count as in treble: C5 is 3, E5 is 1, F4 is 7, and A5 above the staff is -2. The
        // first two keys come from the instruments, and the last two from the place on the staff,
        // since those notes name no instrument.
        int line;
    } expected[] = {{40, 3}, {45, 1}, {36, 7}, {46, -2}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const kv::Note* n = beat(*five, 0, i)->note(0);
        EXPECT_EQ(n->pitch(), expected[i].key);
        EXPECT_EQ(n->displayedStaffLine(), expected[i].line);
    }

    // A one-line staff writes E4 on its line (line 0); the staff keeps its one line.
    auto one = load(
        score({{"<clef><sign>percussion</sign></clef><staff-details><staff-lines>1</staff-lines>"
                "</staff-details>",
                {unpitched("E", 4, "") + unpitched("F", 4, "") + unpitched("D", 4, "") +
                     unpitched("E", 4, ""),
                 unpitched("E", 4, "") + unpitched("E", 4, "") + unpitched("E", 4, "") +
                     unpitched("E", 4, "")}}}));
    // The one-line staff is stated in the first measure only and has to hold for the second too.
    EXPECT_EQ(one->track(0)->bar(0)->lineCount(), 1);
    EXPECT_EQ(one->track(0)->bar(1)->lineCount(), 1);
    // The lone line is 0, and the neighbours follow the usual count: F4 is one step above at -1
    // and D4 one step below at 1.
    EXPECT_EQ(beat(*one, 0, 0)->note(0)->displayedStaffLine(), 0);
    EXPECT_EQ(beat(*one, 0, 1)->note(0)->displayedStaffLine(), -1);
    EXPECT_EQ(beat(*one, 0, 2)->note(0)->displayedStaffLine(), 1);
}

TEST_F(MusicXmlNotation, StavesTheFileHidesAreHiddenInTheirBars)
{
    // A voice hidden from the start and shown again in measure 3; a piano whose lower staff is
    // hidden from measure 2 on (the details name it), its upper staff never.
    const std::string rest = "<note><rest/><duration>4</duration><type>whole</type></note>";
    const std::string pianoRest =
        "<note><rest/><duration>4</duration><type>whole</type><staff>1</staff></note>";
    // The first part hides and shows its staff without a number, as it has just one. In the piano
    // the number 2 limits the order to the lower staff. Either order holds until the file says
    // otherwise, so the bars in between carry the state on.
    auto s = load(score({
        {"<staff-details print-object=\"no\"/>",
         {rest, rest, "<attributes><staff-details print-object=\"yes\"/></attributes>" + rest,
          rest}},
        {"<staves>2</staves>",
         {pianoRest,
          "<attributes><staff-details number=\"2\" print-object=\"no\"/></attributes>" + pianoRest,
          pianoRest, pianoRest}},
    }));
    ASSERT_EQ(s->trackCount(), 2);
    const auto hidden = [&s](int track, int staff) {
        // One letter per bar, "h" for hidden and "-" for shown, so a failure shows at a glance in
        // which bar the state went wrong.
        std::string bars;
        for (int bar = 0; bar < 4; ++bar)
            bars += s->track(track)->bar(bar, staff)->attribute(kv::attr::BarStaffHidden).getInt()
                        ? 'h'
                        : '-';
        return bars;
    };
    EXPECT_EQ(hidden(0, 0), "hh--");
    EXPECT_EQ(hidden(1, 0), "----");
    EXPECT_EQ(hidden(1, 1), "-hhh");
}

TEST_F(MusicXmlNotation, ATupletWrittenWithoutBracketKeepsItsNumberAlone)
{
    // Two triplets: the first written without a bracket, the second with one.
    const auto triplet = [](const char* name, const std::string& start) {
        // One note of a triplet. `start` holds the <tuplet> element for the first note of the
        // group and is empty for the other two.
        return "<note><pitch><step>" + std::string(name) +
               "</step><octave>4</octave></pitch><duration>2</duration><type>eighth</type>"
               "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
               "</time-modification>" +
               start + "</note>";
    };
    const std::string bare = "<notations><tuplet type=\"start\" bracket=\"no\"/></notations>";
    const std::string bracketed = "<notations><tuplet type=\"start\" bracket=\"yes\"/></notations>";
    const std::string measure = triplet("C", bare) + triplet("D", "") + triplet("E", "") +
                                triplet("F", bracketed) + triplet("G", "") + triplet("A", "") +
                                "<note><rest/><duration>6</duration><type>half</type></note>";
    auto s = load(score({{"<divisions>3</divisions>", {measure}}}));
    // The default of 1 means that a beat without the attribute has a bracket. Only the wish for no
    // bracket needs to be stored.
    const auto bracket = [&s](int index) {
        return beat(*s, 0, index)
            ->attribute(kv::attr::BeatTupletBracket, utils::Variant(1))
            .getInt();
    };
    // The mark sits on the first beat of the group, which speaks for the whole triplet. The second
    // beat therefore gives the default, and so does the start of the triplet whose bracket is
    // written.
    EXPECT_EQ(bracket(0), 0);
    EXPECT_EQ(bracket(1), 1) << "the start beat carries it";
    EXPECT_EQ(bracket(3), 1);
}

TEST_F(MusicXmlNotation, TransposingPartsWriteTheirOwnKey)
{
    // A clarinet in A (written a minor third above) in concert A major, with a violin; then a
    // clarinet in B flat in concert E major writes F sharp major, which the transposition alone
    // would spell as G flat.
    const std::string clarinetInA = "<transpose><diatonic>-2</diatonic><chromatic>-3</chromatic>"
                                    "</transpose>";
    const std::string clarinetInBb = "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic>"
                                     "</transpose>";
    // The file gives the written key and note, and the model keeps the concert ones. For the
    // clarinet in A, written C5 is 72 and three semitones down is 69, and no sharps become three.
    // For the one in B flat, F sharp 4 is 66, two down is 64, and six sharps become four.
    const struct
    {
        const char* name;
        std::string transpose;
        int writtenFifths;
        int concertFifths;
        const char* clarinetNote; // written
        int sounding;
    } cases[] = {
        {"in A", clarinetInA, 0, 3, "C5", 69},
        {"in B flat", clarinetInBb, 6, 4, "F#4", 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clarinetKey =
            "<key><fifths>" + std::to_string(c.writtenFifths) + "</fifths></key>";
        const std::string violinKey =
            "<key><fifths>" + std::to_string(c.concertFifths) + "</fifths></key>";
        auto s = load(score({{clarinetKey + c.transpose, {note(c.clarinetNote, 4)}},
                             {violinKey, {note("A4", 4)}}}));
        // The key of the score itself is the concert key, though the transposing part comes first
        // in the file and writes another.
        EXPECT_EQ(s->masterTrack()->masterBar(0)->keySignature().getNbAccidentals(),
                  c.concertFifths);
        const kv::Bar* clarinet = s->track(0)->bar(0);
        const kv::Bar* violin = s->track(1)->bar(0);
        EXPECT_EQ(kv::Music::keySignatureForBar(clarinet).getNbAccidentals(), c.writtenFifths);
        EXPECT_EQ(kv::Music::keySignatureForBar(violin).getNbAccidentals(), c.concertFifths);
        const kv::Note* n = clarinet->voice(0)->beat(0)->note(0);
        EXPECT_EQ(n->pitch(), c.sounding);
        // noteNameToString() gives letter and accidental without the octave, so the last character
        // of the written name is cut off: "F#4" is compared as "F#". G flat would sound the same
        // and fail here.
        EXPECT_EQ(kv::Music::noteNameToString(n->displayedName()),
                  std::string(c.clarinetNote).substr(0, std::string(c.clarinetNote).size() - 1));
    }
}

// Slash heads alone show rhythm; a slash head among the other heads of a chord is a note.
TEST_F(MusicXmlNotation, SlashesShowRhythmWithoutPitches)
{
    const std::string slashHead = "<notehead>slash</notehead>";
    const std::string inChord = "<chord/>";
    // Measure 1 uses slash heads on single notes, measure 2 a slash region with an ordinary head
    // inside, and measure 3 ends the region. Measure 4 mixes heads in chords: one slash among
    // three heads, two slashes alone, one slash under a plain note, and a plain note.
    auto s = load(
        score({{"",
                {note("B4", 1, slashHead) + note("B4", 1, slashHead) + note("C5", 2),
                 "<attributes><measure-style><slash type=\"start\"/></measure-style></attributes>" +
                     note("B4", 4),
                 "<attributes><measure-style><slash type=\"stop\"/></measure-style></attributes>" +
                     note("D5", 4),
                 note("E5", 1) + note("C5", 1, "<notehead>triangle</notehead>", inChord) +
                     note("A4", 1, slashHead, inChord) + note("A4", 1, slashHead) +
                     note("B4", 1, slashHead, inChord) + note("G4", 1, slashHead) +
                     note("D5", 1, {}, inChord) + note("C5", 1)}}}));
    // A slashed beat holds no notes, so its pitch list is empty. In the first chord of the last
    // bar the slash is one head of three, and the beat keeps 76, 72 and 69 with one slash head. In
    // the second both heads are slashes, and the beat becomes rhythm only.
    const struct
    {
        int bar, beat;
        bool slashed;
        std::vector<int> pitches;
        int slashHeads = 0; // notes drawn with a slash head
    } cases[] = {
        {0, 0, true, {}}, {0, 1, true, {}},           {0, 2, false, {72}},
        {1, 0, true, {}}, {2, 0, false, {74}},        {3, 0, false, {76, 72, 69}, 1},
        {3, 1, true, {}}, {3, 2, false, {67, 74}, 1}, {3, 3, false, {72}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bar) + ":" + std::to_string(c.beat));
        const kv::Beat* b = beat(*s, c.bar, c.beat);
        EXPECT_EQ(b->isSlashed(), c.slashed);
        std::vector<int> pitches;
        int slashHeads = 0;
        for (const kv::Note* n : b->notes()) {
            pitches.push_back(n->pitch());
            slashHeads += n->headShape() == kv::Note::SlashHead;
        }
        EXPECT_EQ(pitches, c.pitches);
        EXPECT_EQ(slashHeads, c.slashHeads);
    }
}

// Slashes without stems stand for the beats of what the bar writes, notes or rests, one silent
// slash a beat (of the slash type when the file names one); with stems they keep its rhythm.
TEST_F(MusicXmlNotation, SlashBarsShowOneSlashABeatOrTheWrittenRhythm)
{
    const auto style = [](const std::string& attributes, const std::string& type = {}) {
        // Opens a slash region and leaves it open, as no row writes a stop. `attributes` needs a
        // leading space, and `type` is the note value of one slash.
        return "<attributes><measure-style><slash type=\"start\"" + attributes + ">" +
               (type.empty() ? "" : "<slash-type>" + type + "</slash-type>") +
               "</slash></measure-style></attributes>";
    };
    const std::string wholeRest = "<note><rest/><duration>4</duration><type>whole</type></note>";
    const struct
    {
        const char* name;
        std::string measure;
        // Without stems the bar is divided evenly: four quarters in 4/4, or eight eighths when the
        // slash type says so, whatever was written. With stems the written half and two quarters
        // stay. Leaving out use-stems counts as no stems.
        std::vector<utils::rational> lengths;
        bool stemless;
    } cases[] = {
        {"whole rest, no stems", style(" use-stems=\"no\"") + wholeRest, {1, 1, 1, 1}, true},
        {"notes, default", style("") + note("C5", 2) + note("D5", 2), {1, 1, 1, 1}, true},
        {"eighth slashes", style("", "eighth") + note("C5", 2) + note("D5", 2),
         std::vector<utils::rational>(8, utils::rational(1, 2)), true},
        {"with stems",
         style(" use-stems=\"yes\"") + note("C5", 2) + note("D5") + note("E5"),
         {2, 1, 1},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second measure is an ordinary whole note and names no style, so it shows whether the
        // open region reaches it.
        auto s = load(score({{"", {c.measure, note("G4", 4)}}}));
        const kv::Voice* voice = s->track(0)->bar(0)->voice(0);
        ASSERT_EQ(voice->beatCount(), int(c.lengths.size()));
        for (int i = 0; i < voice->beatCount(); ++i) {
            const kv::Beat* b = voice->beat(i);
            EXPECT_EQ(b->length(), c.lengths[size_t(i)]) << "beat " << i;
            EXPECT_TRUE(b->isSlashed());
            EXPECT_EQ(b->isStemlessSlash(), c.stemless);
            EXPECT_EQ(b->noteCount(), 0);
        }
        // The style runs on until it stops: the next bar is slashed too.
        EXPECT_TRUE(beat(*s, 1, 0)->isSlashed());
    }
}

// Drum notes keep the head the file writes, a slash head included: a slash there is a hit. A
// head the kit element draws anyway (here plain heads) stays the kit's.
TEST_F(MusicXmlNotation, DrumNotesKeepTheirWrittenHeads)
{
    // The head is kept as its own shape where it differs from what the kit would draw for this
    // sound. "normal" and no head at all are what the kit draws at C5, so both leave KitHead, and
    // a later change of the kit's drawing can still reach those notes.
    const struct
    {
        const char* head;
        int shape;
        int quarterGlyph;
    } cases[] = {
        {"x", kv::Note::CrossHead, 13},         {"circle-x", kv::Note::CircleCrossHead, 17},
        {"diamond", kv::Note::DiamondHead, 11}, {"triangle", kv::Note::TriangleHead, 21},
        {"slash", kv::Note::SlashHead, 150},    {"square", kv::Note::SquareHead, 191},
        {"normal", kv::Note::KitHead, 33},      {"", kv::Note::KitHead, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const std::string head =
            *c.head ? std::string("<notehead>") + c.head + "</notehead>" : std::string();
        const std::string hit = "<note><unpitched><display-step>C</display-step><display-octave>5"
                                "</display-octave></unpitched><duration>4</duration><type>whole"
                                "</type>" +
                                head + "</note>";
        auto s = load(score({{"<clef><sign>percussion</sign></clef>", {hit}}}));
        const kv::Beat* b = beat(*s, 0, 0);
        // On a drum staff a slash is a kind of hit. The beat keeps its note, where a pitched part
        // would turn it into rhythm without notes.
        EXPECT_FALSE(b->isSlashed());
        ASSERT_EQ(b->noteCount(), 1);
        EXPECT_EQ(b->note(0)->headShape(), c.shape);
        EXPECT_EQ(b->note(0)->quarterFontId(), c.quarterGlyph);
    }

    // A note the file places is drawn with the head it writes (the plain one without a
    // <notehead>) on the line it writes, whatever the kit's element for its sound or line draws;
    // the kit gives line and head only to a note the file neither places nor heads.
    const std::string kitInstruments =
        "<score-instrument id=\"snare\"><instrument-name>Snare</instrument-name>"
        "</score-instrument><score-instrument id=\"hat\"><instrument-name>Hi-hat"
        "</instrument-name></score-instrument>"
        "<midi-instrument id=\"snare\"><midi-unpitched>39</midi-unpitched></midi-instrument>"
        "<midi-instrument id=\"hat\"><midi-unpitched>43</midi-unpitched></midi-instrument>";
    const auto at = [](const char* step, int octave) {
        // The two display elements that place a hit on the staff. A row without them writes an
        // empty <unpitched>, and then the kit chooses the line.
        return std::string("<display-step>") + step + "</display-step><display-octave>" +
               std::to_string(octave) + "</display-octave>";
    };
    // The rows set sound, line and head against each other. A named instrument gives the key, here
    // 39 - 1 = 38 for the snare and 43 - 1 = 42 for the hi-hat, and without one the line does. The
    // line is the file's if it gives one, so the hi-hat at D4 is on 9.
    const struct
    {
        const char* name;
        std::string position; // inside <unpitched>
        const char* instrument;
        const char* head;
        // The shape is KitHead when the written head equals the one the kit draws for that sound,
        // as with the plain snare or the crossed F5. A plain head for the hi-hat differs from the
        // kit's, so it is stored as NormalHead. Left unplaced, the hi-hat takes the line and glyph
        // of the kit.
        int key, line, shape, quarterGlyph;
    } placed[] = {
        {"G5 plain, the hi-hat's line", at("G", 5), "", "", 42, -1, kv::Note::NormalHead, 33},
        {"G5 plain for the hi-hat", at("G", 5), "hat", "", 42, -1, kv::Note::NormalHead, 33},
        {"A5 plain for the snare", at("A", 5), "snare", "", 38, -2, kv::Note::KitHead, 33},
        {"D4 plain for the hi-hat", at("D", 4), "hat", "", 42, 9, kv::Note::NormalHead, 33},
        {"F5 crossed, the ride's line", at("F", 5), "", "x", 51, 0, kv::Note::KitHead, 13},
        {"C5 crossed for the snare", at("C", 5), "snare", "x", 38, 3, kv::Note::CrossHead, 13},
        {"not placed, the hi-hat", "", "hat", "", 42, -1, kv::Note::KitHead, 13},
    };
    for (const auto& c : placed) {
        SCOPED_TRACE(c.name);
        const std::string hit =
            "<note><unpitched>" + c.position + "</unpitched><duration>4</duration>" +
            (*c.instrument ? std::string("<instrument id=\"") + c.instrument + "\"/>" : "") +
            "<type>whole</type>" +
            (*c.head ? std::string("<notehead>") + c.head + "</notehead>" : "") + "</note>";
        auto s = load(score({{"<clef><sign>percussion</sign></clef>", {hit}, kitInstruments}}));
        ASSERT_EQ(beat(*s, 0, 0)->noteCount(), 1);
        const kv::Note* n = beat(*s, 0, 0)->note(0);
        EXPECT_EQ(n->pitch(), c.key);
        EXPECT_EQ(n->displayedStaffLine(), c.line);
        EXPECT_EQ(n->headShape(), c.shape);
        EXPECT_EQ(n->quarterFontId(), c.quarterGlyph);
    }
}

// A head written black or hollow keeps its fill whatever the note value, in every shape; a head
// of a shape this reader does not know is a plain head in that fill.
TEST_F(MusicXmlNotation, WrittenHeadFillsStay)
{
    using N = kv::Note;
    // Usually the note value decides whether a head is black or hollow. With `filled` written the
    // two no longer go together, so the rows pair black heads with halves and wholes and hollow
    // ones with quarters. Without the attribute the fill stays FillByValue.
    const struct
    {
        const char* head;
        const char* filled;
        int duration; // 1 quarter, 2 half, 4 whole
        bool drums;
        // "normal" without a fill stays KitHead, but with one it becomes NormalHead, since the
        // fill needs a shape to apply to. "do" is a head the reader has no shape for, and it ends
        // as a plain hollow one. A hollow plain head has one glyph as a quarter and another as a
        // whole.
        int shape, fill, glyph;
    } cases[] = {
        {"normal", "no", 1, false, N::NormalHead, N::HollowHead, 32},
        {"normal", "yes", 2, false, N::NormalHead, N::FilledHead, 33},
        {"normal", "yes", 4, false, N::NormalHead, N::FilledHead, 33},
        {"normal", "no", 4, false, N::NormalHead, N::HollowHead, 31},
        {"normal", "", 1, false, N::KitHead, N::FillByValue, 33},
        {"x", "no", 1, false, N::CrossHead, N::HollowHead, 16},
        {"x", "yes", 2, false, N::CrossHead, N::FilledHead, 13},
        {"diamond", "no", 1, false, N::DiamondHead, N::HollowHead, 19},
        {"diamond", "yes", 2, false, N::DiamondHead, N::FilledHead, 11},
        {"triangle", "no", 1, false, N::TriangleHead, N::HollowHead, 20},
        {"triangle", "yes", 2, false, N::TriangleHead, N::FilledHead, 21},
        {"square", "no", 1, false, N::SquareHead, N::HollowHead, 192},
        {"square", "yes", 4, false, N::SquareHead, N::FilledHead, 191},
        {"square", "", 1, false, N::SquareHead, N::FillByValue, 191},
        {"do", "no", 1, false, N::NormalHead, N::HollowHead, 32},
        {"diamond", "no", 1, true, N::DiamondHead, N::HollowHead, 19},
        {"x", "yes", 2, true, N::CrossHead, N::FilledHead, 13},
        {"normal", "no", 1, true, N::NormalHead, N::HollowHead, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.head) + " filled=" + c.filled + " duration " +
                     std::to_string(c.duration) + (c.drums ? " drums" : ""));
        // An empty entry leaves the attribute out altogether. That is a different case from "no".
        const std::string filled = *c.filled ? std::string(" filled=\"") + c.filled + "\"" : "";
        const std::string head = "<notehead" + filled + ">" + c.head + "</notehead>";
        std::unique_ptr<kv::Score> s;
        if (c.drums) {
            // The same index as in note(): the duration gives the type. The rows use 1, 2 and 4,
            // which have a name here.
            static const char* types[] = {"", "quarter", "half", "", "whole"};
            s = load(score({{"<clef><sign>percussion</sign></clef>",
                             {"<note><unpitched><display-step>C</display-step><display-octave>5"
                              "</display-octave></unpitched><duration>" +
                              std::to_string(c.duration) + "</duration><type>" + types[c.duration] +
                              "</type>" + head + "</note>"}}}));
        } else {
            s = load(score({{"", {note("B4", c.duration, head)}}}));
        }
        const kv::Note* n = beat(*s, 0, 0)->note(0);
        EXPECT_EQ(n->headShape(), c.shape);
        EXPECT_EQ(n->headFill(), c.fill);
        // The model has one glyph for each of the three values, and the test asks for the one that
        // this note would be drawn with.
        const int glyph = c.duration == 1   ? n->quarterFontId()
                          : c.duration == 2 ? n->halfFontId()
                                            : n->wholeFontId();
        EXPECT_EQ(glyph, c.glyph);
    }
}

TEST_F(MusicXmlNotation, NotationsMapOntoTheModel)
{
    const auto technical = [](const std::string& inner) {
        return "<notations><technical>" + inner + "</technical></notations>";
    };
    const auto notation = [](const std::string& inner) {
        return "<notations>" + inner + "</notations>";
    };
    // Four measures with one mark per note, all on C5, so the checks below can find each mark by
    // bar and beat alone.
    auto s = load(score({{"",
                          {note("C5", 1, technical("<harmonic><natural/></harmonic>")) +
                               note("C5", 1, technical("<harmonic><artificial/></harmonic>")) +
                               note("C5", 1, notation("<fermata>angled</fermata>")) +
                               note("C5", 1, notation("<fermata type=\"upright\"/>")),
                           note("C5", 4, notation("<fermata type=\"inverted\"/>")),
                           note("C5", 1, notation("<fermata>square</fermata>")) +
                               note("C5", 1, notation("<dynamics><sfz/></dynamics>")) +
                               note("C5", 1, notation("<dynamics><fp/></dynamics>")) +
                               note("C5", 1, notation("<dynamics><sfffz/></dynamics>")),
                           note("C5", 1, notation("<dynamics><sfp/></dynamics>")) +
                               note("C5", 1, notation("<dynamics><p/></dynamics>")) +
                               note("C5", 1, notation("<dynamics><pf/></dynamics>")) +
                               note("C5", 1, notation("<dynamics><sffz/></dynamics>"))}}}));
    // Type 0 is the natural harmonic and 1 the artificial one.
    EXPECT_EQ(beat(*s, 0, 0)->note(0)->harmonic().type, 0);
    EXPECT_EQ(beat(*s, 0, 1)->note(0)->harmonic().type, 1);
    const auto& first = s->masterTrack()->masterBar(0)->fermatas();
    // The first bar has two fermatas, on its third and fourth beats, and they come in that order.
    // The assert guards the two lookups that follow.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].type, 0); // angled: short
    EXPECT_EQ(first[1].type, 1); // normal
    EXPECT_FALSE(first[0].below);
    EXPECT_FALSE(first[1].below) << "upright";
    const auto& inverted = s->masterTrack()->masterBar(1)->fermatas();
    ASSERT_EQ(inverted.size(), 1u);
    EXPECT_TRUE(inverted[0].below);
    EXPECT_EQ(s->masterTrack()->masterBar(2)->fermatas().at(0).type, 2); // square: long
    // An accented dynamic keeps its letters and the level it leaves; the letters say the
    // accent, so the notes get no accent mark of their own.
    const struct
    {
        // `dynamic` is the level that holds afterwards and `mark` the letters. fp and sfp both
        // leave the 7 that a plain p gives, while sfz, sffz and sfffz climb from 10 to 12. pf has
        // letters of its own but is not accented.
        int bar, beat, dynamic, mark;
        bool accented;
    } dynamics[] = {
        {2, 1, 10, kv::Beat::Sfz, true},          {2, 2, 7, kv::Beat::Fp, true},
        {2, 3, 12, kv::Beat::Sfffz, true},        {3, 0, 7, kv::Beat::Sfp, true},
        {3, 1, 7, kv::Beat::PlainDynamic, false}, {3, 2, 10, kv::Beat::Pf, false},
        {3, 3, 11, kv::Beat::Sffz, true},
    };
    for (const auto& d : dynamics) {
        SCOPED_TRACE(std::to_string(d.bar) + ":" + std::to_string(d.beat));
        const kv::Beat* b = beat(*s, d.bar, d.beat);
        EXPECT_EQ(b->dynamic(), d.dynamic);
        EXPECT_EQ(b->dynamicMark(), d.mark);
        EXPECT_EQ(b->hasAccentedDynamic(), d.accented);
        EXPECT_EQ(b->note(0)->accentFlags() & kv::Note::Accent, 0);
    }
    // Marks and names translate in both directions. "mf" is a mere level with no accent or change
    // in it, so it gives PlainDynamic.
    EXPECT_STREQ(kv::Beat::dynamicMarkName(kv::Beat::Sfp), "sfp");
    EXPECT_EQ(kv::Beat::dynamicMarkFromName("fp"), kv::Beat::Fp);
    EXPECT_EQ(kv::Beat::dynamicMarkFromName("mf"), kv::Beat::PlainDynamic);
}

// Articulations keep the side the score writes them on; without one they take the usual side.
TEST_F(MusicXmlNotation, ArticulationsKeepTheSideTheyAreWrittenOn)
{
    // A note has one side for its articulations together. It comes from whichever kept mark states
    // one, so the tenuto's "below" holds for the staccato beside it. An unknown side such as
    // "sideways" counts as none, and a side on a mark that is not kept is ignored.
    const struct
    {
        const char* articulations;
        // Flags that are joined with |, so a note with tenuto and staccato has both bits, and the
        // comparison also fails on a mark too many.
        int accents;
        int side;
    } cases[] = {
        {"<staccato/>", kv::Note::Staccato, kv::Note::UsualSide},
        {"<staccato placement=\"above\"/>", kv::Note::Staccato, kv::Note::Above},
        {"<accent placement=\"below\"/>", kv::Note::Accent, kv::Note::Below},
        {"<tenuto placement=\"below\"/><staccato/>", kv::Note::Tenuto | kv::Note::Staccato,
         kv::Note::Below},
        // A mark this reader does not keep says nothing about the side of the others.
        {"<accent/><scoop placement=\"above\"/>", kv::Note::Accent, kv::Note::UsualSide},
        {"<strong-accent placement=\"sideways\"/>", kv::Note::StrongAccent, kv::Note::UsualSide},
    };
    // One measure per row, each a single whole note. All rows thus go through one load, and row i
    // is found in bar i.
    std::vector<std::string> measures;
    for (const auto& c : cases)
        measures.push_back(note("A4", 4,
                                std::string("<notations><articulations>") + c.articulations +
                                    "</articulations></notations>"));
    auto s = load(score({{"", measures}}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].articulations);
        const kv::Note* n = beat(*s, int(i), 0)->note(0);
        EXPECT_EQ(n->accentFlags(), cases[i].accents);
        EXPECT_EQ(n->articulationPlacement(), cases[i].side);
    }
}

// Ornaments and technical marks keep the side they are written on, each kind on its own; a
// trill's wavy line belongs to the trill and is no vibrato, a wavy line alone is one.
TEST_F(MusicXmlNotation, OrnamentsAndTechnicalMarksKeepTheirSide)
{
    // Three things are read from each note: the side of its ornaments, the side of its technical
    // marks, and what the marks mean. A side on an accidental mark does not pass to the turn
    // beside it, and a finger that cannot be read leaves the side as usual.
    const struct
    {
        const char* notations;
        int ornamentSide;
        int technicalSide;
        // 1 only for the wavy line that stands alone. Next to a trill mark the line merely shows
        // how long the trill lasts, so that row expects 0.
        int vibrato;
        // The number of the ornament kind: 1 for the turn, 3 for the mordent. A trill is not among
        // them and gives 0, which is why isTrilled() is asked separately further down.
        int ornament;
    } cases[] = {
        {"<ornaments><trill-mark/></ornaments>", kv::Note::UsualSide, kv::Note::UsualSide, 0, 0},
        {"<ornaments><trill-mark placement=\"below\"/><wavy-line type=\"start\"/>"
         "<wavy-line type=\"stop\"/></ornaments>",
         kv::Note::Below, kv::Note::UsualSide, 0, 0},
        {"<ornaments><wavy-line type=\"start\" placement=\"below\"/></ornaments>", kv::Note::Below,
         kv::Note::UsualSide, 1, 0},
        {"<ornaments><mordent placement=\"above\"/></ornaments>", kv::Note::Above,
         kv::Note::UsualSide, 0, 3},
        {"<ornaments><accidental-mark placement=\"below\">sharp</accidental-mark>"
         "<turn/></ornaments>",
         kv::Note::UsualSide, kv::Note::UsualSide, 0, 1},
        {"<technical><fingering placement=\"below\">2</fingering></technical>", kv::Note::UsualSide,
         kv::Note::Below, 0, 0},
        {"<technical><up-bow placement=\"below\"/></technical>", kv::Note::UsualSide,
         kv::Note::Below, 0, 0},
        {"<technical><down-bow/></technical>", kv::Note::UsualSide, kv::Note::UsualSide, 0, 0},
        // A fingering this reader cannot keep says nothing about the side.
        {"<technical><fingering placement=\"above\">x</fingering></technical>", kv::Note::UsualSide,
         kv::Note::UsualSide, 0, 0},
    };
    std::vector<std::string> measures;
    for (const auto& c : cases)
        measures.push_back(
            note("A4", 4, std::string("<notations>") + c.notations + "</notations>"));
    auto s = load(score({{"", measures}}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].notations);
        const kv::Note* n = beat(*s, int(i), 0)->note(0);
        EXPECT_EQ(n->ornamentPlacement(), cases[i].ornamentSide);
        EXPECT_EQ(n->technicalPlacement(), cases[i].technicalSide);
        EXPECT_EQ(n->vibrato(), cases[i].vibrato);
        EXPECT_EQ(n->ornament(), cases[i].ornament);
    }
    // These look back at rows by position: 1 is the trill with its line, 5 the fingering, 6 the
    // up-bow and 7 the down-bow. A row put in before them would shift these bars.
    EXPECT_TRUE(beat(*s, 1, 0)->note(0)->isTrilled());
    EXPECT_EQ(beat(*s, 5, 0)->note(0)->leftHandFingering(), 2);
    EXPECT_EQ(beat(*s, 6, 0)->pickStroke(), 1);
    EXPECT_EQ(beat(*s, 7, 0)->pickStroke(), 2);
}

// Dynamics and hairpins keep the side they are written on; a hairpin keeps its side over its
// whole span, and one written for a staff of a piano stays on that staff.
TEST_F(MusicXmlNotation, DynamicsAndHairpinsKeepTheirSideAndStaff)
{
    const auto direction = [](const std::string& type, const std::string& attributes,
                              const std::string& staff) {
        // `attributes` goes on the <direction> itself and needs a leading space. An empty `staff`
        // writes no staff, and the mark then belongs to the part as a whole.
        return "<direction" + attributes + "><direction-type>" + type + "</direction-type>" +
               (staff.empty() ? "" : "<staff>" + staff + "</staff>") + "</direction>";
    };
    const auto dynamic = [&](const std::string& attributes, const std::string& own = {}) {
        // A p for the upper staff. `own` puts a side on the <dynamics> element inside, which is
        // nearer to the mark and wins over the side of the direction: the fourth row writes below
        // outside and above inside, and expects above.
        return direction("<dynamics" + own + "><p/></dynamics>", attributes, "1");
    };
    const auto wedge = [&](const std::string& type, const std::string& attributes,
                           const std::string& staff) {
        return direction("<wedge type=\"" + type + "\"/>", attributes, staff);
    };
    // Four quarters on each staff; the directions stand before the first and the third beat.
    const auto measure = [](const std::string& atStart, const std::string& atThird) {
        // The upper staff comes first and takes the directions with it, then a backup leads to the
        // lower staff. A mark for staff 2 is thus read while the upper staff is being written, and
        // its <staff> has to carry it to the other.
        const std::string upper = note("E5", 1, "<staff>1</staff>");
        const std::string lower = note("C3", 1, "<staff>2</staff>");
        return atStart + upper + upper + atThird + upper + upper +
               "<backup><duration>4</duration></backup>" + lower + lower + lower + lower;
    };
    const std::string above = " placement=\"above\"";
    const std::string below = " placement=\"below\"";
    const struct
    {
        const char* name;
        std::string atStart, atThird;
        int dynamicSide;                           // of the upper staff's first beat
        // 1 is a crescendo, 2 a diminuendo and 0 none. A wedge from the start to the third beat
        // covers beats 0 and 1, as the beat it stops in front of is no longer in it. Without a
        // staff both rows of the array are filled.
        std::array<std::array<int, 4>, 2> hairpin; // per staff and beat
        int hairpinSide;                           // of the beats with a hairpin
    } cases[] = {
        {"a dynamic above", dynamic(above), "", kv::Note::Above, {}, 0},
        {"a dynamic below", dynamic(below), "", kv::Note::Below, {}, 0},
        {"a dynamic without a side", dynamic(""), "", kv::Note::UsualSide, {}, 0},
        {"the dynamics' own side", dynamic(below, above), "", kv::Note::Above, {}, 0},
        {"a hairpin above the lower staff",
         wedge("crescendo", above, "2"),
         wedge("stop", "", "2"),
         kv::Note::UsualSide,
         {{{0, 0, 0, 0}, {1, 1, 0, 0}}},
         kv::Note::Above},
        {"a hairpin for the whole part",
         wedge("diminuendo", "", ""),
         wedge("stop", "", ""),
         kv::Note::UsualSide,
         {{{2, 2, 0, 0}, {2, 2, 0, 0}}},
         kv::Note::UsualSide},
        {"a hairpin over the bar line keeps its side",
         "",
         wedge("crescendo", below, "1"),
         kv::Note::UsualSide,
         {{{0, 0, 1, 1}, {0, 0, 0, 0}}},
         kv::Note::Below},
    };
    // The measures follow one another in one score, so the last row's crescendo is left open at
    // its bar line, and the extra measure added after the loop brings the stop.
    std::vector<std::string> measures;
    for (const auto& c : cases)
        measures.push_back(measure(c.atStart, c.atThird));
    // The last hairpin ends in the measure after it.
    measures.push_back(measure(wedge("stop", "", "1"), ""));
    auto s = load(score({{"<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line>"
                          "</clef><clef number=\"2\"><sign>F</sign><line>4</line></clef>",
                          measures}}));
    ASSERT_EQ(s->track(0)->staffCount(), 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int bar = int(i);
        EXPECT_EQ(beat(*s, bar, 0)->dynamicPlacement(), cases[i].dynamicSide);
        // 0 is a beat without a dynamic. A mark given to staff 1 may not spread to the staff
        // below.
        EXPECT_EQ(beat(*s, bar, 0, 0, 0, 1)->dynamic(), 0) << "a dynamic of the upper staff";
        for (int staff = 0; staff < 2; ++staff) {
            for (int b = 0; b < 4; ++b) {
                const kv::Beat* x = beat(*s, bar, b, 0, 0, staff);
                EXPECT_EQ(x->hairpin(), cases[i].hairpin[size_t(staff)][size_t(b)])
                    << "staff " << staff << " beat " << b;
                // Each beat under the hairpin has to carry its side, not just the first. Beats
                // without one give 0.
                EXPECT_EQ(x->hairpinPlacement(), x->hairpin() ? cases[i].hairpinSide : 0);
            }
        }
    }
    // The stop stands at the very start of the closing measure, so its first beat is already
    // outside the hairpin.
    EXPECT_EQ(beat(*s, int(std::size(cases)), 0)->hairpin(), 0);
}

// A hairpin or a dynamic that an offset moves into a long note stands at that note when it
// falls in the note's first half, else at the next beat.
TEST_F(MusicXmlNotation, MarksMovedIntoALongNoteStandAtTheNearestBeat)
{
    const auto direction = [](const std::string& type, int offset) {
        // An offset of 0 writes no <offset> at all, so the mark stays where it stands in the file.
        return "<direction placement=\"below\"><direction-type>" + type + "</direction-type>" +
               (offset ? "<offset>" + std::to_string(offset) + "</offset>" : "") + "</direction>";
    };
    const auto wedge = [&](const std::string& type, int offset) {
        return direction("<wedge type=\"" + type + "\"/>", offset);
    };
    const auto a4 = [](int duration, const std::string& type) {
        // The test sets four divisions to the quarter and needs durations above note()'s limit:
        // the half note is 8.
        return "<note><pitch><step>A</step><octave>4</octave></pitch><duration>" +
               std::to_string(duration) + "</duration><type>" + type + "</type></note>";
    };
    // A half note and two quarters (four divisions a quarter); the marks are written before
    // the first quarter (a hairpin stops before the second).
    const struct
    {
        const char* name;
        bool hairpin;
        int offset;
        // The marks stand in the file after the half note, at division 8. An offset of -7 moves
        // one to 1, inside the first half of the note, so it belongs to beat 0. With -3 it is at
        // 5, in the second half, and goes on to beat 1. The exact middle, 8 - 4 = 4, counts as the
        // second half. A hairpin moved to beat 0 then covers two beats.
        std::array<int, 3> marked; // hairpin or dynamic per beat
    } cases[] = {
        {"hairpin, no offset", true, 0, {0, 1, 0}},
        {"hairpin moved into the half note's first half", true, -7, {1, 1, 0}},
        {"hairpin moved into its second half", true, -3, {0, 1, 0}},
        {"hairpin moved to its middle", true, -4, {0, 1, 0}},
        {"dynamic, no offset", false, 0, {0, 1, 0}},
        {"dynamic moved into the half note's first half", false, -7, {1, 0, 0}},
        {"dynamic moved into its second half", false, -3, {0, 1, 0}},
    };
    std::vector<std::string> measures;
    for (const auto& c : cases) {
        const std::string mark = c.hairpin ? wedge("crescendo", c.offset)
                                           : direction("<dynamics><p/></dynamics>", c.offset);
        // The hairpin's stop has no offset and stands before the last quarter, so that quarter is
        // unmarked in each row.
        measures.push_back(a4(8, "half") + mark + a4(4, "quarter") +
                           (c.hairpin ? wedge("stop", 0) : "") + a4(4, "quarter"));
    }
    auto s = load(score({{"<divisions>4</divisions>", measures}}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (int b = 0; b < 3; ++b) {
            const kv::Beat* x = beat(*s, int(i), b);
            // One array serves both kinds of mark: for a hairpin it holds the kind, 1 for the
            // crescendo, and for a dynamic whether it is written on that beat.
            EXPECT_EQ(cases[i].hairpin ? x->hairpin() : int(x->isDynamicWritten()),
                      cases[i].marked[size_t(b)])
                << b;
        }
    }
}

TEST_F(MusicXmlNotation, HarmonicsKeepWhereTheyAreTouchedAndHowTheyAreWritten)
{
    const auto technical = [](const std::string& inner) {
        // The harmonic comes with the string and fret in one <technical> block where there are
        // any, so `inner` may hold several elements.
        return "<notations><technical>" + inner + "</technical></notations>";
    };
    // The tablature part of a guitar: string 6 (E2) natural at fret 12, string 5 (A2)
    // artificial over fret 3.
    auto guitar = load(guitarParts(
        false, note("E3", 2,
                    technical("<harmonic><natural/></harmonic><string>6</string><fret>12</fret>")) +
                   note("C3", 2,
                        technical("<harmonic><artificial/></harmonic><string>5</string>"
                                  "<fret>3</fret>"))));
    // The parts are not grouped, so the tablature stays a track of its own, and its harmonics are
    // read without being compared with the notation part.
    ASSERT_EQ(guitar->trackCount(), 2);
    ASSERT_TRUE(guitar->track(1)->isStringed());
    const struct
    {
        // The harmonic's own fret is apart from the note's. Natural at fret 12, both are 12. For
        // the artificial one the string is stopped at 3, which is the note's fret, and the
        // harmonic still gives 12. The pitches agree with the strings: 40 + 12 = 52 for E3 and 45
        // + 3 = 48 for C3.
        int beat, type;
        float fret;
        int noteFret;
    } strung[] = {{0, 0, 12.0f, 12}, {1, 1, 12.0f, 3}};
    for (const auto& c : strung) {
        SCOPED_TRACE(c.beat);
        const kv::Note* n = beat(*guitar, 0, c.beat, 0, 1)->note(0);
        EXPECT_EQ(n->harmonic().type, c.type);
        EXPECT_EQ(n->harmonic().fret, c.fret);
        EXPECT_EQ(n->fret(), c.noteFret);
    }

    // Without frets: a plain harmonic, the stopped and the touched note of a pair.
    auto violin = load(
        score({{"",
                {note("G5", 1, technical("<harmonic/>")) +
                 note("G3", 1, technical("<harmonic><natural/><base-pitch/></harmonic>")) +
                 note("C4", 1, technical("<harmonic><natural/><touching-pitch/></harmonic>"),
                      "<chord/>") +
                 note("G5", 2, technical("<harmonic><natural/><sounding-pitch/></harmonic>"))}}}));
    // A base pitch is the stopped note, so it is an ordinary note and no harmonic. The touching
    // pitch is the harmonic and gets a diamond head. A sounding pitch, or a harmonic with nothing
    // more said, is a harmonic with the usual head.
    const struct
    {
        int beat, note;
        bool harmonic;
        int head;
    } written[] = {
        {0, 0, true, kv::Note::KitHead},
        {1, 0, false, kv::Note::KitHead},
        {1, 1, true, kv::Note::DiamondHead},
        {2, 0, true, kv::Note::KitHead},
    };
    for (const auto& c : written) {
        SCOPED_TRACE(std::to_string(c.beat) + "/" + std::to_string(c.note));
        const kv::Beat* b = beat(*violin, 0, c.beat);
        // The second note of the pair must exist before it is asked for, as a chord that lost a
        // note would otherwise be read past its end.
        ASSERT_GT(b->noteCount(), c.note);
        // Chord notes are kept in pitch order: G3 before C4.
        const kv::Note* n = b->note(c.note);
        EXPECT_EQ(n->isHarmonic(), c.harmonic);
        EXPECT_EQ(n->headShape(), c.head);
    }
}

TEST_F(MusicXmlNotation, BendsKeepTheirShape)
{
    const auto bend = [](const std::string& inner) {
        return "<notations><technical>" + inner + "</technical></notations>";
    };
    // <bend-alter> is in semitones, so 2 is a whole tone. The pre-bend is up before the note
    // sounds, and the release comes down, with a negative number. Joined in one note they form the
    // compound shapes.
    const std::string up = "<bend><bend-alter>2</bend-alter></bend>";
    const std::string pre = "<bend><bend-alter>1</bend-alter><pre-bend/></bend>";
    const std::string release = "<bend><bend-alter>-2</bend-alter><release/></bend>";
    auto s = load(score({{"",
                          {note("C5", 1, bend(up)) + note("C5", 1, bend(pre)) +
                               note("C5", 1, bend(release)) + note("C5", 1, bend(up + release)),
                           note("C5", 1,
                                bend(pre + "<bend><bend-alter>-1</bend-alter><release/>"
                                           "</bend>")) +
                               note("C5", 3)}}}));
    // Hundredths of a tone: one semitone is 50.
    const struct
    {
        int bar, beat;
        // First the kind, then the height at the start, the middle and the end. The whole-tone
        // bend goes 0, 100, 100. The release alone starts at 100 and ends at 0, because it says
        // how far it comes down. In the last row a pre-bend of one semitone and its release go 50,
        // 50, 0.
        kv::Note::Bend bend;
    } cases[] = {
        {0, 0, {1, 0, 100, 100, false}}, // bend
        {0, 1, {2, 50, 50, 50, false}},  // pre-bend
        {0, 2, {4, 100, 100, 0, false}}, // release
        {0, 3, {5, 0, 100, 0, false}},   // bend and release
        {1, 0, {7, 50, 50, 0, false}},   // pre-bend and release
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bar) + ":" + std::to_string(c.beat));
        EXPECT_EQ(beat(*s, c.bar, c.beat)->note(0)->bend(), c.bend);
    }
}

TEST_F(MusicXmlNotation, AnOctaveShiftMovesTheHeadsAndKeepsTheSound)
{
    // The file gives sounding pitches; under the shift the heads stand an octave (two for 15)
    // nearer the staff: here every shifted note is written C5, D5, E5 (third space, second
    // space, first space).
    const auto shift = [](const char* type, int size = 8) {
        // The type says where the written notes are moved from the sound: "down" is the 8va line
        // over high notes, "up" the line under low ones. The size is 8 for one octave and 15 for
        // two.
        return "<direction><direction-type><octave-shift type=\"" + std::string(type) +
               "\" size=\"" + std::to_string(size) + "\"/></direction-type></direction>";
    };
    const auto three = [&](const char* type, int size, const char* a, const char* b,
                           const char* c) {
        // The stop repeats the size of its start and stands right after the third note, so the
        // fourth beat of the measure is outside the line.
        return shift(type, size) + note(a) + note(b) + note(c) + shift("stop", size);
    };
    auto s = load(score({{"",
                          {three("down", 8, "C6", "D6", "E6") + note("F5"),
                           three("up", 8, "C4", "D4", "E4") + note("F5"),
                           three("down", 15, "C7", "D7", "E7") + note("F5"),
                           three("up", 15, "C3", "D3", "E3") + note("F5")}}}));
    const struct
    {
        // The sign is that of the written place: -1 for "down", with the heads an octave below the
        // sound, and 2 for "up" with size 15. C6 is 84, C4 is 60, C7 is 96 and C3 is 48.
        int bar, ottava, pitch; // of the first of the three; the others follow a tone apart
    } cases[] = {{0, -1, 84}, {1, 1, 60}, {2, -2, 96}, {3, 2, 48}};
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(c.bar) + ":" + std::to_string(i));
            const kv::Beat* b = beat(*s, c.bar, i);
            EXPECT_EQ(b->ottavia(), c.ottava);
            // C, D and E lie a whole tone apart, so i steps add 2 * i semitones. On the staff they
            // are neighbours, and the line number goes from 3 to 2 to 1 in every measure, which is
            // the point of the shift.
            EXPECT_EQ(b->note(0)->pitch(), c.pitch + 2 * i);
            EXPECT_EQ(b->note(0)->displayedStaffLine(), 3 - i);
        }
        // After the stop the note stands where it sounds: F5 on the top line.
        const kv::Beat* after = beat(*s, c.bar, 3);
        EXPECT_EQ(after->ottavia(), 0);
        EXPECT_EQ(after->note(0)->pitch(), 77);
        EXPECT_EQ(after->note(0)->displayedStaffLine(), 0);
    }
}

TEST_F(MusicXmlNotation, AnOctaveLineKeepsItsLastNoteWhereverItsStopIsWritten)
{
    // Quarters of a 4/4 bar and the first of the next; "+" starts a line (8va, or 15ma with
    // "++"), "-" stops it. Some writers put the stop before the line's last note, at its start;
    // a stop before any note of its line can only mean that.
    const auto build = [](const std::string& marks, const std::string& software) {
        // Turns a short text into a measure: "n" is the next quarter from C6 upwards, "+" starts a
        // line of size 8, "*" one of size 15, and "-" stops it. The letters run C, D, E, F, G for
        // the five notes of a row, and more than five would leave the note names.
        std::string bar;
        char pitch = 'C';
        int notes = 0;
        for (const char m : marks) {
            if (m == 'n') {
                // The fifth note opens the second measure, just before it is written. A "-"
                // between the fourth and the fifth note is therefore still at the end of the first
                // one.
                if (notes++ == 4)
                    bar += "</measure><measure number=\"2\">";
                bar += note(std::string(1, pitch++) + "6");
                continue;
            }
            const bool fifteen = m == '*';
            bar += std::string("<direction><direction-type><octave-shift type=\"") +
                   (m == '-' ? "stop" : "down") + "\" size=\"" + (fifteen ? "15" : "8") +
                   "\"/></direction-type></direction>";
        }
        // The writing software is named in the header only if a row gives it, as the reading of an
        // early stop can depend on it.
        const std::string header = software.empty()
                                       ? ""
                                       : "<identification><encoding><software>" + software +
                                             "</software></encoding></identification>";
        return score({{"", {bar}}}, header);
    };
    const struct
    {
        const char* name;
        const char* marks;
        const char* software;
        // Rows two and three have the same marks and differ in the software named: for one, the
        // stop is taken as standing before the last note, which stays under the line, and for the
        // other it ends the line at once. A stop with no note since its start can only mean the
        // next note. At the end of a bar the line does not reach into the next.
        std::vector<int> ottavas; // of the five notes
    } cases[] = {
        {"stop after the last note", "+nn-nnn", "", {-1, -1, 0, 0, 0}},
        {"stop before the last note", "+n-nnnn", "Finale v27.0 for Mac", {-1, -1, 0, 0, 0}},
        {"stop before it, another writer", "+n-nnnn", "MuseScore 4", {-1, 0, 0, 0, 0}},
        {"one note, stop written first", "n*-nnnn", "", {0, -2, 0, 0, 0}},
        {"one note, stop after it", "n*n-nnn", "", {0, -2, 0, 0, 0}},
        {"a stop at the bar's end", "nn+nn-n", "Finale 2014", {0, 0, -1, -1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(build(c.marks, c.software));
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            // Four quarters fill the first bar, so note i is at bar i / 4 and beat i % 4, and the
            // fifth is alone in bar 1.
            EXPECT_EQ(beat(*s, i / 4, i % 4)->ottavia(), c.ottavas[std::size_t(i)]);
        }
    }
    // The suite's file with the stops before the notes, beside the one with them after.
    const QString corpus = qEnvironmentVariable("PLENORA_CORPUS_DIR");
    for (const char* name :
         {"33da-Spanners-OctaveShifts-before.xml", "33db-Spanners-OctaveShifts-after.xml"}) {
        QFile file(corpus + "/musicxml-testsuite/" + name);
        // Without the environment variable, or if a file cannot be opened, this part is passed
        // over without a failure. The rows above do not need the files.
        if (corpus.isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        SCOPED_TRACE(name);
        auto s = load(file.readAll());
        // 15ma on the third eighth, 15mb on the fourth and fifth, 8va on the sixth and seventh,
        // 8vb on the last two sixteenths; the next bar has none.
        const int expected[] = {0, 0, -2, 2, 2, -1, -1, 1, 1};
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(beat(*s, 0, i)->ottavia(), expected[i]);
        }
        EXPECT_EQ(beat(*s, 1, 0)->ottavia(), 0);
    }
}

TEST_F(MusicXmlNotation, ChordSymbolsKeepTheirDegrees)
{
    const auto degree = [](int value, int alter, const char* type) {
        // `alter` is in semitones: 1 sharpens, -1 flattens and 0 leaves the degree as it is.
        return "<degree><degree-value>" + std::to_string(value) + "</degree-value><degree-alter>" +
               std::to_string(alter) + "</degree-alter><degree-type>" + type +
               "</degree-type></degree>";
    };
    const auto harmony = [](const char* step, const char* kind, const std::string& degrees) {
        // The harmony stands directly in front of its note, and the symbol goes to the beat of
        // that note. The degrees come after the kind, as they change the chord it names.
        return std::string("<harmony><root><root-step>") + step + "</root-step></root><kind>" +
               kind + "</kind>" + degrees + "</harmony>";
    };
    auto s = load(
        score({{"",
                {harmony("B", "dominant", degree(5, 1, "alter") + degree(9, 1, "add")) + note("B4"),
                 harmony("C", "major", degree(3, 0, "subtract") + degree(2, 0, "add")) + note("C4"),
                 harmony("D", "minor-seventh", degree(5, -1, "alter")) + note("D4")}}}));
    // The kind gives the stem of the name and the degrees go into one pair of brackets in the
    // order of the file. An altered fifth is "#5", an added one has "add" in front of its sign,
    // and a subtracted third is "no3".
    EXPECT_EQ(beat(*s, 0, 0)->chord(), "B7(#5 add#9)");
    EXPECT_EQ(beat(*s, 1, 0)->chord(), "C(no3 add2)");
    EXPECT_EQ(beat(*s, 2, 0)->chord(), "Dm7(b5)");
}

TEST_F(MusicXmlNotation, CreditsGiveTitleAndSubtitle)
{
    const auto credit = [](const std::string& type, const std::string& words, int size,
                           int page = 1) {
        // A credit is text placed on a page, centred here. Some files say what it is with a
        // <credit-type>, and without one the reader has the size and page to go by.
        return "<credit page=\"" + std::to_string(page) + "\">" +
               (type.empty() ? "" : "<credit-type>" + type + "</credit-type>") +
               "<credit-words justify=\"center\" font-size=\"" + std::to_string(size) + "\">" +
               words + "</credit-words></credit>";
    };
    // With types, the order in the file does not matter. Without them the largest text of the
    // first page is the title, so the one of size 30 on page 2 is passed over. A title in the
    // header is taken first, and the credit title then is not used as a subtitle instead.
    const struct
    {
        const char* name;
        std::string header;
        const char* title;
        const char* subtitle;
    } cases[] = {
        {"typed", credit("subtitle", "Op. 3", 14) + credit("title", "Night", 24), "Night", "Op. 3"},
        {"untyped, the largest first",
         credit("", "Second line", 14) + credit("", "Big Title", 24) + credit("", "Later", 30, 2),
         "Big Title", "Second line"},
        {"header wins", "<movement-title>Header</movement-title>" + credit("title", "Credit", 24),
         "Header", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(score({{"", {note("C4", 4)}}}, c.header));
        EXPECT_EQ(s->property(kv::Title), c.title);
        EXPECT_EQ(s->property(kv::Subtitle), c.subtitle);
    }
    // An untyped text on the right is the composer: the uppermost one, not a page number.
    const auto right = [](const std::string& words, int y) {
        // default-y grows upwards, so the text with the largest number is the uppermost on the
        // page.
        return "<credit page=\"1\"><credit-words justify=\"right\" default-y=\"" +
               std::to_string(y) + "\">" + words + "</credit-words></credit>";
    };
    // The uppermost of the three is "2" at 1600, which is a page number and has to be passed over.
    // The next one down, at 1500, is the composer, and the one at 1400 is below it.
    auto s =
        load(score({{"", {note("C4", 4)}}}, right("Arranged by nobody", 1400) +
                                                right("Scott Joplin", 1500) + right("2", 1600)));
    EXPECT_EQ(s->property(kv::Music), "Scott Joplin");
    // The composer is the music credit only, so that the first page names it once.
    EXPECT_EQ(s->property(kv::Artist), "");
}

TEST_F(MusicXmlNotation, Utf16FilesAreRead)
{
    // The XML declaration of score() names no encoding, so the byte order mark has to tell the
    // reader. The title has letters outside ASCII, which would come out wrong if the bytes were
    // taken for single characters.
    const QString text = QString::fromStdString(
        score({{"", {note("E4", 4)}}}, "<movement-title>Ünïcode</movement-title>"));
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little endian" : "big endian");
        // The length is given because the mark is raw bytes, not text. FF FE opens a little-endian
        // file and FE FF a big-endian one.
        QByteArray bytes = little ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xff);
            // Each 16-bit unit is written as two bytes, the low one first in little endian and the
            // high one first in big endian. The letter E, 0x0045, becomes 45 00 or 00 45.
            bytes.append(little ? low : high);
            bytes.append(little ? high : low);
        }
        auto s = load(bytes);
        EXPECT_EQ(s->property(kv::Title), "Ünïcode");
        // E4 is 64. The title shows that the letters came through, and the note that the rest of
        // the document did as well.
        EXPECT_EQ(beat(*s, 0, 0)->note(0)->pitch(), 64);
    }
}

} // namespace

// A note as the file writes it: step, alter (empty for none, "-1.5" ...), octave, duration,
// type (empty for none), and what goes inside <note> before and after them.
std::string written(const char* step, const std::string& alter, int octave, int duration,
                    const std::string& type, const std::string& extra = {},
                    const std::string& before = {}, const std::string& attributes = {})
{
    // Unlike note(), this takes the alteration as text, so that fractions such as "-1.5" and
    // triple alterations can be written, and it accepts any duration. With an empty type the
    // element is left out, not written empty.
    return "<note" + attributes + ">" + before + "<pitch><step>" + step + "</step>" +
           (alter.empty() ? "" : "<alter>" + alter + "</alter>") + "<octave>" +
           std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration>" + (type.empty() ? "" : "<type>" + type + "</type>") + extra + "</note>";
}

// Each note as read: how it is written, what it sounds, and what notation shows of it.
TEST_F(MusicXmlNotation, EveryNoteIsReadAsTheFileWritesIt)
{
    const std::string hidden = " print-object=\"no\"";
    const std::string voice2 = "<voice>2</voice>";
    const std::string unpitched =
        "<note><unpitched><display-step>E</display-step><display-octave>5</display-octave>"
        "</unpitched><duration>1</duration><type>quarter</type></note>";
    const std::string bareUnpitched =
        "<note><unpitched/><duration>1</duration><type>quarter</type></note>";
    // The rows on alterations check spelling and sound separately. Names go no further than a
    // double sign, so G with alter 3 sounds 67 + 3 = 70 but is named Gx. A half step of a semitone
    // goes outwards: C with -1.5 becomes C double flat at 58, and E with 0.5 becomes E sharp at
    // 65.
    const struct
    {
        const char* name;
        // A complete part, so that a row can also give its clef. The divisions of the first row
        // stand in the measure itself, where they replace the single division of score().
        Part part;
        // Tells which way the part was taken. A stray unpitched note among pitched ones leaves the
        // part a piano and takes the pitch of its place: E5, or the middle line B when it has
        // none, which the key with one flat makes B flat. A part with nothing but unpitched notes
        // under a percussion clef becomes drums.
        const char* instrument; // the track's instrument id
        // Per bar over all voices: rests drawn, notes drawn.
        std::vector<std::array<int, 2>> drawn;
        // Every note of the track in order: written name and octave (the key on a drum kit),
        // sounding pitch, and "none" for a note drawn without a head, "hidden" for one not drawn.
        std::vector<std::string> notes;
        // Repeated pitches in a chord are lost only when they are on the same string. G sharp and
        // A flat on strings 3 and 2 both stay, and so do two D5 on strings 2 and 1, while the
        // third, again on string 1, is left out and counted as 1 of 5.
        const char* warning; // a part of the load warning, "" for none
    } cases[] = {
        {"hidden notes of odd lengths without a type, and what fills their time",
         {"",
          {"<attributes><divisions>1024</divisions></attributes>" +
               written("C", "", 5, 4096, "whole", "<voice>1</voice>") +
               "<backup><duration>4096</duration></backup>" +
               written("F", "", 2, 85, "", voice2, {}, hidden) +
               written("F", "", 2, 85, "", voice2, {}, hidden) +
               written("F", "", 2, 85, "", voice2, {}, hidden) +
               written("F", "", 2, 85, "", voice2, {}, hidden),
           written("C", "", 5, 2048, "half") +
               "<note><rest/><duration>2048</duration><type>half</type></note>"}},
         "piano",
         {{0, 1}, {1, 1}},
         {"C5:72", "F2:41 hidden", "F2:41 hidden", "F2:41 hidden", "F2:41 hidden", "C5:72"},
         ""},
        {"heads written none",
         {"",
          {written("C", "", 5, 1, "quarter", "<stem>up</stem><notehead>none</notehead>") +
           written("D", "", 5, 1, "quarter", "<stem>none</stem><notehead>none</notehead>") +
           written("E", "", 5, 2, "half")}},
         "piano",
         {{0, 2}},
         {"C5:72 none", "D5:74 none hidden", "E5:76"},
         ""},
        {"one unpitched note in a pitched part",
         {"",
          {written("G", "1", 4, 1, "quarter") + written("E", "1", 4, 1, "quarter") + unpitched +
               bareUnpitched,
           "<attributes><key><fifths>-1</fifths></key></attributes>" + bareUnpitched +
               written("F", "", 4, 1, "quarter") + written("G", "", 4, 2, "half")}},
         "piano",
         {{0, 4}, {0, 3}},
         {"G#4:68", "E#4:65", "E5:76", "B4:71", "Bb4:70", "F4:65", "G4:67"},
         ""},
        {"a part of unpitched notes",
         {"<clef><sign>percussion</sign></clef>",
          {unpitched + unpitched + bareUnpitched + unpitched}},
         "drums",
         {{0, 4}},
         {"key:50", "key:50", "key:38", "key:50"},
         ""},
        {"triple and microtonal alterations",
         {"",
          {written("G", "3", 4, 1, "quarter") + written("C", "-1.5", 4, 1, "quarter") +
               written("D", "-0.5", 4, 1, "quarter") + written("E", "0.5", 4, 1, "quarter"),
           written("F", "1.5", 4, 1, "quarter") + written("A", "-3", 4, 1, "quarter") +
               written("B", "2", 4, 2, "half")}},
         "piano",
         {{0, 4}, {0, 3}},
         {"Gx4:70", "Cbb4:58", "Db4:61", "E#4:65", "Fx4:67", "Abb4:66", "Bx4:73"},
         "4 notes are altered by microtones, which"},
        {"triple sharps and flats, which their signs write",
         {"", {written("G", "3", 4, 2, "half") + written("A", "-3", 4, 2, "half")}},
         "piano",
         {{0, 2}},
         {"Gx4:70", "Abb4:66"},
         ""},
        {"an enharmonic unison on two strings, and one pitch written twice",
         {"",
          {written("G", "1", 4, 4, "whole",
                   "<notations><technical><string>3</string></technical></notations>") +
               written("A", "-1", 4, 4, "whole",
                       "<notations><technical><string>2</string></technical></notations>",
                       "<chord/>"),
           written("D", "", 5, 4, "whole",
                   "<notations><technical><string>2</string></technical></notations>") +
               written("D", "", 5, 4, "whole",
                       "<notations><technical><string>1</string></technical></notations>",
                       "<chord/>") +
               written("D", "", 5, 4, "whole",
                       "<notations><technical><string>1</string></technical></notations>",
                       "<chord/>")}},
         "piano",
         {{0, 2}, {0, 2}},
         {"G#4:68", "Ab4:68", "D5:74", "D5:74"},
         "1 of 5 notes were left out: 1 repeated a pitch of their chord"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = load(score({c.part}));
        const kv::Track* track = s->track(0);
        EXPECT_EQ(track->instrument()->id(), c.instrument);
        // A wrong bar count is reported but does not stop the test, so the loop below runs only as
        // far as both the track and the expected list reach.
        EXPECT_EQ(track->barCount(), int(c.drawn.size()));
        std::vector<std::string> notes;
        for (int b = 0; b < std::min(track->barCount(), int(c.drawn.size())); ++b) {
            SCOPED_TRACE("bar " + std::to_string(b + 1));
            // Rests first, notes second, summed over all voices of the bar. In the first row the
            // hidden notes and the time after them must add nothing, which leaves {0, 1} for the
            // whole note alone.
            std::array<int, 2> drawn{};
            for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
                for (const kv::Beat* bt : track->bar(b, 0)->voice(v)->beats()) {
                    if (bt->isRest()) {
                        drawn[0] +=
                            bt->attribute(kv::attr::BeatHidden, utils::Variant(0)).getInt() == 0;
                        continue;
                    }
                    for (const kv::Note* n : bt->notes()) {
                        const kv::NoteName name = n->displayedName();
                        // A drum has no name worth comparing, so its key is printed. Any other
                        // note gives name, octave and sound, as in "Cbb4:58", so that a right
                        // pitch under a wrong name is caught.
                        std::string text = track->isNonPitched()
                                               ? "key:" + std::to_string(n->pitch())
                                               : kv::Music::noteNameToString(name) +
                                                     std::to_string(name.octave) + ":" +
                                                     std::to_string(n->pitch());
                        // A head written as none is still a drawn note if it has its stem. Only
                        // with the stem gone too is the note hidden, and then both words are
                        // added, which gives "D5:74 none hidden".
                        if (n->headShape() == kv::Note::NoHead)
                            text += " none";
                        if (n->isHidden())
                            text += " hidden";
                        drawn[1] += !n->isHidden();
                        notes.push_back(text);
                    }
                }
            }
            EXPECT_EQ(drawn, c.drawn[std::size_t(b)]);
        }
        EXPECT_EQ(notes, c.notes);
        const std::vector<std::string>& warnings = s->loadWarnings();
        // An empty text demands that there is no warning. The first warning is put into the
        // message only when the check fails, and then the list has at least one.
        if (*c.warning == 0) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            EXPECT_EQ(warnings.size(), 1u);
            // Only a part of the text is looked for, since the row gives just the beginning or the
            // clause that matters. The empty list is tested first, so that front() is not called
            // on it.
            EXPECT_TRUE(!warnings.empty() && warnings.front().find(c.warning) != std::string::npos)
                << (warnings.empty() ? "" : warnings.front());
        }
    }
}
