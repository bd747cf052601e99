// The tools read score files through readScoreFile: they read the same files the player reads
// and refuse the ones it refuses, and read outside files only when they are regular files.

#include "document/document.h"
#include "document/miscentry.h"
#include "document/nativecontainerfixture.h"
#include "filesystem/memorystream.h"
#include "kv/scoreio.h"
#include "scorefile.h"
#include "support/scorebuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

// Each case goes through both readers, readScoreFile from disk and Document::load from memory, and
// both are held to the same flag. If only one of them changes its mind about a container, exactly
// one of the two expectations fails.
TEST(ScoreFile, ReadsTheNativeFilesThePlayerReadsAndRefusesTheOthers)
{
    kv::registerScoreImporters();
    const auto score = testsupport::ScoreBuilder().bars(1, 4, 4).track("e-gtr6", "Lead").build();
    // The blanks alone are MaxSize long, so the two tags, 6 and 7 characters, put the entry 13
    // bytes over that size.
    const std::string oversized = "<MISC>" + std::string(MiscEntry::MaxSize, ' ') + "</MISC>";
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        {"with misc.xml", testsupport::nativeContainer(*score), true},
        {"misc.xml of another root", testsupport::nativeContainer(*score, "<OTHER/>"), true},
        {"without misc.xml", testsupport::nativeContainer(*score, nullptr), false},
        {"oversized misc.xml", testsupport::nativeContainer(*score, oversized.c_str()), false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("score.kvx");
        QFile file(path);
        // All cases share one path, so the container of the case before must be gone completely.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closing flushes the buffered bytes; readScoreFile opens the file again by its path.
        file.close();

        QString error;
        EXPECT_EQ(readScoreFile(path, &error) != nullptr, c.reads) << error.toStdString();
        if (!c.reads) {
            EXPECT_EQ(error, QStringLiteral("Cannot read KVX file content"));
        }
        filesystem::MemoryStream stream(c.bytes, false);
        Document document;
        EXPECT_EQ(document.load(&stream), c.reads) << "the player reads it otherwise";
    }
}

TEST(ScoreFile, PipesAndDevicesAreRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("pipe.kvx");
    // No process ever opens the other end of the pipe, so a plain blocking open for reading would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.kvx");
    // The link itself is on disk but its target is a device that never reaches an end, so a reader
    // that tried to take it whole would not return.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    for (const QString& path : {pipe, zero, dir.path()}) {
        QString error;
        EXPECT_EQ(readScoreFile(path, &error), nullptr) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
