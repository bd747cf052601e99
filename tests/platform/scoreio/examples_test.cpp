#include "filesystem/memorystream.h"
#include "kv/score.h"
#include "kv/scoredump.h"
#include "kv/scoreio.h"

#include <QFile>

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

} // namespace
