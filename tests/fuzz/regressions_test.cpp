#include "filesystem/memorystream.h"
#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoreio.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Every input that once crashed an importer or ran away with its time or memory ends as its name
// says: "imports-" files import, "refused-" files are refused with a readable error.
TEST(FuzzRegressions, EveryInputEndsAsItsNameSays)
{
    kv::registerScoreImporters();
    const QDir dir(qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/tests/fuzz/regressions");
    const QStringList names = dir.entryList({"imports-*", "refused-*"}, QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << dir.path().toStdString();
    EXPECT_EQ(names.size() + 1, dir.entryList(QDir::Files).size())
        << "every input but the README names its outcome";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        filesystem::MemoryStream stream(file.readAll(), false);
        const bool imports = name.startsWith("imports-");
        kv::Score score;
        try {
            score.load(stream);
            EXPECT_TRUE(imports) << "imported";
            EXPECT_GT(score.barCount(), 0);
        } catch (const kv::CoreException& e) {
            EXPECT_FALSE(imports) << e.what();
            EXPECT_GT(std::string(e.what()).size(), 10u);
        }
    }
}

} // namespace
