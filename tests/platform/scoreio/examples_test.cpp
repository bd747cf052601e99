#include "filesystem/memorystream.h"
#include "kv/score.h"
#include "kv/scoredump.h"
#include "kv/scoreio.h"

#include <QFile>

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace {

// The example scores are what a new user sees first and the fixtures of later tests: their
// MusicXML sources and their native containers must both give the dump kept beside this test.
// Set PLENORA_UPDATE_GOLDEN=1 to rewrite the dumps after a deliberate change.
class Examples : public ::testing::TestWithParam<const char*>
{
protected:
    static void SetUpTestSuite() { kv::registerScoreImporters(); }

    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    static std::string dumpOf(const QString& path)
    {
        filesystem::MemoryStream stream(readFile(path), false);
        kv::Score score;
        score.load(stream);
        return kv::dumpScore(score);
    }
};

TEST_P(Examples, SourceAndContainerMatchTheGoldenDump)
{
    const QString source = qEnvironmentVariable("PLENORA_SOURCE_DIR");
    const QString name = GetParam();
    const QString base = source + "/src/resources/examples/" + name;
    const QString golden = source + "/tests/platform/scoreio/golden/" + name + ".dump";

    const std::string fromXml = dumpOf(base + ".musicxml");
    if (qEnvironmentVariableIsSet("PLENORA_UPDATE_GOLDEN")) {
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray::fromStdString(fromXml));
    }
    EXPECT_EQ(fromXml, readFile(golden).toStdString());
    EXPECT_EQ(dumpOf(base + ".kvx"), fromXml);
}

INSTANTIATE_TEST_SUITE_P(Scores, Examples,
                         ::testing::Values("ember-road", "study-in-a-minor", "harbour-lights",
                                           "backbeat-groove"));

// Files of the public MusicXML suite that show what is written around the notes (spelling,
// clefs, percussion, slurs, octave shifts, transposition, lyrics, chord symbols, credits):
// their dumps are kept so that a loss shows as a difference. Skipped without the corpus.
class SuiteFiles : public Examples
{
};

TEST_P(SuiteFiles, MatchTheGoldenDump)
{
    const QString corpus = qEnvironmentVariable("PLENORA_CORPUS_DIR") + "/musicxml-testsuite";
    const QString name = GetParam();
    const QString file = corpus + "/" + name + ".xml";
    if (qEnvironmentVariable("PLENORA_CORPUS_DIR").isEmpty() || !QFile::exists(file))
        GTEST_SKIP() << "no corpus";
    const QString golden = qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                           "/tests/platform/scoreio/golden/suite/" + name + ".dump";
    const std::string dump = dumpOf(file);
    if (qEnvironmentVariableIsSet("PLENORA_UPDATE_GOLDEN")) {
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray::fromStdString(dump));
    }
    EXPECT_EQ(dump, readFile(golden).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Suite, SuiteFiles,
                         ::testing::Values("01a-Pitches-Pitches", "12a-Clefs",
                                           "14a-StaffDetails-LineChanges", "21h-Chord-Accidentals",
                                           "24a-GraceNotes", "32a-Notations", "33c-Spanners-Slurs",
                                           "33da-Spanners-OctaveShifts-before",
                                           "42a-MultiVoice-TwoVoicesOnStaff-Lyrics",
                                           "46c-Midmeasure-Clef", "51a-Header-Credits",
                                           "61i-Lyrics-Chords", "71a-Chordnames",
                                           "72a-TransposingInstruments", "73a-Percussion"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

} // namespace
