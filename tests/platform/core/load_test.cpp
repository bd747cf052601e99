/*
 * Checks how the core finds an importer for a handle and what a load leaves behind when it
 * succeeds or fails. The fixture registers two text importers with the Core singleton and destroys
 * that singleton after each test, so registrations do not pile up. The tests go either through
 * Score::load, which has the importer chosen from the bytes, or through Importer::read on a given
 * importer, which returns a new score.
 */
#include "filesystem/memorystream.h"
#include "kv/core.h"
#include "kv/coreexception.h"
#include "kv/importer.h"
#include "kv/score.h"
#include "kv/track.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Recognises handles whose bytes start with its magic; "fail" and "throw" make it fail.
class TextImporter : public kv::Importer
{
public:
    explicit TextImporter(std::string magic) : m_magic(std::move(magic)) {}
    std::uint32_t formatCode() const override { return formatCodeOf("txt"); }
    std::string description() const override { return "Text " + m_magic; }
    std::vector<std::string> visibleExtensions() const override { return {"txt"}; }
    // Reads the whole handle, leaving it at the end: the core puts it back.
    bool canRead(filesystem::FileHandle& h) override
    {
        return h.readAll().startsWith(QByteArray::fromStdString(m_magic));
    }
    void load(filesystem::FileHandle& h, kv::Score& score) override
    {
        const std::string bytes = h.readAll().toStdString();
        // Bars and a track go in before the checks below, so a throw hits a score that is already
        // partly filled and the failure test can see that it is emptied again.
        score.insertBars(0, 2);
        score.addTrack("e-gtr6", m_magic);
        if (bytes.rfind(m_magic, 0) != 0)
            KV_THROW("not at the start");
        if (bytes.find("fail") != std::string::npos)
            KV_THROW("broken file");
        // Not raised through KV_THROW: the tests expect it to leave Score::load and Importer::read
        // as a kv::CoreException all the same.
        if (bytes.find("throw") != std::string::npos)
            throw std::runtime_error("unexpected");
    }

private:
    std::string m_magic;
};

struct Counter
{
    int loaded = 0;
    int addTrack = 0;
    void onEvent(const kv::evt::ScoreLoaded&) { ++loaded; }
    void onEvent(const kv::evt::AddTrack&) { ++addTrack; }
};

class CoreLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: AAA becomes importer(0) and BBB importer(1), the indices the tests
        // use.
        kv::Core::instance().registerImporter(std::make_unique<TextImporter>("AAA"));
        kv::Core::instance().registerImporter(std::make_unique<TextImporter>("BBB"));
    }
    void TearDown() override { kv::Core::destroy(); }
};

} // namespace

TEST_F(CoreLoad, PicksTheImporterThatRecognisesTheFile)
{
    filesystem::MemoryStream handle(QByteArray("BBB data"));
    // Moved off the start on purpose: read from offset 3, the bytes no longer begin with the
    // magic, so the lookup must rewind before asking.
    handle.seek(3);
    EXPECT_EQ(kv::Core::instance().importerByHandle(handle), kv::Core::instance().importer(1));
    EXPECT_EQ(handle.pos(), 0);
    kv::Score score;
    Counter counter;
    score.signalContainer().connect<kv::evt::ScoreLoaded>(&counter);
    score.signalContainer().connect<kv::evt::AddTrack>(&counter);
    score.load(handle);
    ASSERT_EQ(score.trackCount(), 1);
    EXPECT_EQ(score.track(0)->name(), "BBB");
    EXPECT_EQ(score.barCount(), 2);
    // The import itself is announced once, as a whole.
    EXPECT_EQ(counter.loaded, 1);
    EXPECT_EQ(counter.addTrack, 0);
}

TEST_F(CoreLoad, AnImporterReturnsTheScoreItRead)
{
    kv::Importer* importer = kv::Core::instance().importer(0);
    filesystem::MemoryStream handle(QByteArray("AAA data"));
    handle.seek(3);
    const std::unique_ptr<kv::Score> score = importer->read(handle);
    ASSERT_TRUE(score);
    ASSERT_EQ(score->trackCount(), 1);
    EXPECT_EQ(score->track(0)->name(), "AAA");
    EXPECT_FALSE(score->notificationsBlocked());
    for (const char* bytes : {"AAA fail", "AAA throw"}) {
        filesystem::MemoryStream bad{QByteArray(bytes)};
        EXPECT_THROW(importer->read(bad), kv::CoreException) << bytes;
    }
}

TEST_F(CoreLoad, FailuresAreCoreExceptionsAndLeaveAnEmptyScore)
{
    // The first matches neither magic, so no importer runs; the other two fail after load() has
    // added its bars and track.
    const char* inputs[] = {"CCC unknown", "AAA fail", "AAA throw"};
    for (const char* bytes : inputs) {
        SCOPED_TRACE(bytes);
        filesystem::MemoryStream handle{QByteArray(bytes)};
        kv::Score score;
        EXPECT_THROW(score.load(handle), kv::CoreException);
        EXPECT_EQ(score.trackCount(), 0);
        EXPECT_EQ(score.barCount(), 0);
        EXPECT_FALSE(score.notificationsBlocked());
    }
}
