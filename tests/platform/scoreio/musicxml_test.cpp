#include "filesystem/memorystream.h"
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

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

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

std::string note(const std::string& pitch, int duration, const std::string& type,
                 const std::string& extra = {})
{
    return "<note><pitch><step>" + pitch.substr(0, 1) + "</step><octave>" + pitch.substr(1) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration><type>" + type +
           "</type>" + extra + "</note>";
}

class MusicXml : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { kv::registerScoreImporters(); }

    std::unique_ptr<kv::Score> load(const QByteArray& bytes)
    {
        auto score = std::make_unique<kv::Score>();
        filesystem::MemoryStream stream(bytes, false);
        score->load(stream);
        return score;
    }
    std::unique_ptr<kv::Score> load(const std::string& text)
    {
        return load(QByteArray::fromStdString(text));
    }
};

TEST_F(MusicXml, ImportersAreRegisteredWithTheirCodes)
{
    kv::registerScoreImporters(); // twice: no duplicates
    kv::Core& core = kv::Core::instance();
    ASSERT_EQ(core.importersCount(), 3);
    EXPECT_EQ(core.importer(0)->formatCode(), 0x6B767800u);
    EXPECT_EQ(core.importer(1)->formatCode(), 0x786D6C00u);
    EXPECT_EQ(core.importer(2)->formatCode(), 0x6D786C00u);
    EXPECT_EQ(core.importerVisibleExtensions(0), "*.kvx");
    EXPECT_EQ(core.importerVisibleExtensions(1), "*.xml *.musicxml");
    EXPECT_EQ(core.importerDescription(0), "Native score files");
}

TEST_F(MusicXml, TablatureTechniquesLandOnStringsAndFrets)
{
    const std::string measure =
        note("A3", 2, "quarter",
             "<notations><technical><string>3</string><fret>5</fret>"
             "<hammer-on type=\"start\"/></technical></notations>") +
        note("B3", 2, "quarter",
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
    ASSERT_EQ(v->beatCount(), 6);
    kv::Note* hammer = v->beat(0)->note(0);
    EXPECT_EQ(hammer->string(), 3);
    EXPECT_EQ(hammer->fret(), 5);
    EXPECT_TRUE(hammer->isHopoOrigin());
    EXPECT_EQ(v->beat(1)->note(0)->bend().destination, 100);
    kv::Note* harmonic = v->beat(2)->note(0);
    EXPECT_EQ(harmonic->string(), 5);
    EXPECT_EQ(harmonic->harmonic().type, 0);
    EXPECT_TRUE(harmonic->isSlided());
    EXPECT_EQ(v->beat(3)->graceType(), kv::Beat::Acciaccatura);
    // No tablature: the lowest fret after the capo (E3 = D string, fret 2 - capo 2 = 0).
    EXPECT_EQ(v->beat(4)->note(0)->string(), 2);
    EXPECT_EQ(v->beat(4)->note(0)->fret(), 0);
    EXPECT_TRUE(v->beat(5)->isRest());
    EXPECT_EQ(v->totalLength(), utils::rational(4));
}

TEST_F(MusicXml, VoicesChordsAndContradictionsKeepBarsValid)
{
    const std::string attributes =
        "<divisions>1</divisions><time><beats>3</beats><beat-type>4</beat-type></time>";
    const std::string measures =
        note("C4", 2, "half") + note("E4", 2, "half", "<chord/>") +
        // Overfull: a whole note in the last beat of a 3/4 bar is cut to fit.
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
    EXPECT_EQ(bar->voice(0)->beat(0)->noteCount(), 2);
    EXPECT_EQ(bar->voice(0)->totalLength(), utils::rational(3));
    ASSERT_EQ(bar->voice(1)->beatCount(), 3);
    EXPECT_TRUE(bar->voice(1)->beat(1)->isRest());
    EXPECT_EQ(bar->voice(1)->beat(2)->soundingOffset(), utils::rational(2));
    EXPECT_EQ(score->track(0)->bar(1)->voice(0)->totalLength(), utils::rational(3));
}

TEST_F(MusicXml, MasterBarMarksFromBarlinesAndDirections)
{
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
    ASSERT_EQ(m->masterBarCount(), 3);
    ASSERT_TRUE(m->masterBar(0)->hasSection());
    EXPECT_EQ(m->masterBar(0)->section()->text, "Verse");
    EXPECT_TRUE(m->masterBar(0)->hasRepeatStart());
    EXPECT_DOUBLE_EQ(m->tempoValue(), 96.0);
    EXPECT_EQ(m->masterBar(1)->alternateEndingMask(), 3u);
    EXPECT_EQ(m->masterBar(1)->repeatCount(), 3);
    EXPECT_TRUE(m->barHasDaSegnoAlCoda(2));
    EXPECT_TRUE(m->barHasSegno(2));
    EXPECT_TRUE(m->masterBar(2)->hasDoubleBar());
}

TEST_F(MusicXml, WordsDynamicsLyricsAndChordNames)
{
    const std::string measures =
        "<harmony><root><root-step>A</root-step></root><kind>minor-seventh</kind></harmony>"
        "<direction><direction-type><words>P.M.</words></direction-type><direction-type><dashes "
        "type=\"start\"/></direction-type></direction>"
        "<direction><direction-type><dynamics><mf/></dynamics></direction-type></direction>" +
        note("A3", 1, "quarter",
             "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hel</text></lyric>") +
        note("A3", 1, "quarter",
             "<lyric number=\"1\"><syllabic>end</syllabic><text>lo</text></lyric>") +
        "<direction><direction-type><dashes type=\"stop\"/></direction-type></direction>" +
        note("A3", 2, "half") + "</measure>";
    auto score = load(part("<divisions>1</divisions>", measures));
    kv::Voice* v = score->track(0)->bar(0)->voice(0);
    ASSERT_EQ(v->beatCount(), 3);
    EXPECT_EQ(v->beat(0)->chord(), "Am7");
    EXPECT_EQ(v->beat(0)->dynamic(), 9);
    EXPECT_EQ(v->beat(0)->lyrics(0), "Hel-");
    EXPECT_EQ(v->beat(1)->lyrics(0), "lo");
    EXPECT_TRUE(v->beat(0)->note(0)->hasPalmMute());
    EXPECT_TRUE(v->beat(1)->note(0)->hasPalmMute());
    EXPECT_FALSE(v->beat(2)->note(0)->hasPalmMute());
}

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
    EXPECT_EQ(score->track(1)->bar(0)->voice(0)->beat(0)->note(0)->pitch(), 64);
}

TEST_F(MusicXml, BadInputRaisesReadableErrors)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"not xml", "<score-partwise><part"},
        {"no part", "<score-partwise><part-list/></score-partwise>"},
        {"no measure", "<score-partwise><part id=\"P1\"/></score-partwise>"},
        {"broken zip", std::string("PK\x03\x04garbage META-INF/container.xml", 37)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(load(c.text), kv::CoreException);
    }
    // A million measures is refused before anything is built.
    std::string huge = "<score-partwise><part id=\"P1\">";
    for (int i = 0; i < 20001; ++i)
        huge += "<measure/>";
    huge += "</part></score-partwise>";
    try {
        load(huge);
        FAIL() << "no exception";
    } catch (const kv::CoreException& e) {
        EXPECT_NE(std::string(e.what()).find("measures"), std::string::npos);
    }
}

// Every file of the public MusicXML test suite imports without crashing; the few the importer
// refuses must do so with a CoreException.
TEST_F(MusicXml, Corpus)
{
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
            EXPECT_FALSE(kv::dumpScore(*score).empty());
            ++imported;
        } catch (const kv::CoreException& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
    EXPECT_GE(imported, 160);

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
