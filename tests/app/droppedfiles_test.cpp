/*
 * Checks how dropped addresses are sorted into sound banks and scores, and which drags count as
 * carrying local files. The fixture makes empty files in a temporary folder, so the sorting can
 * rest only on names and places. Folders are walked within limits on depth and number, and a walk
 * cut short is reported as truncated.
 */
#include "app/droppedfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

namespace {

class DroppedFilesTest : public ::testing::Test
{
protected:
    // Returns the full path in the form the collected lists are compared with.
    QString make(const QString& relative)
    {
        const QString path = dir.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    QString folder(const QString& relative)
    {
        const QString path = dir.path() + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return path;
    }
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

    QTemporaryDir dir;
};

// Endings are matched whatever their case, so B.KVBANK and drums.KvBank both count as banks. The
// web address is ignored although it ends like a bank.
TEST_F(DroppedFilesTest, SortsBanksFromScoresForEveryKindOfDrop)
{
    const QString bankA = make("a.kvbank");
    const QString bankB = make("B.KVBANK");
    const QString score = make("song.kvx");
    const QString nested = make("set/inner/deep.gp5");
    const QString nestedBank = make("set/drums.KvBank");

    struct Case
    {
        const char* name;
        QList<QUrl> urls;
        QStringList banks;
        QStringList scores;
    };
    const Case cases[] = {
        {"banks only", {url(bankA), url(bankB)}, {bankA, bankB}, {}},
        {"scores only", {url(score)}, {}, {score}},
        {"mixed", {url(score), url(bankA)}, {bankA}, {score}},
        {"folder walked in name order", {url(dir.path() + "/set")}, {nestedBank}, {nested}},
        {"web address ignored", {QUrl("https://example.org/a.kvbank"), url(score)}, {}, {score}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DroppedFiles dropped = collectDroppedFiles(c.urls);
        EXPECT_EQ(dropped.banks, c.banks);
        EXPECT_EQ(dropped.scores, c.scores);
        EXPECT_FALSE(dropped.truncated);
    }
}

// The limits are the depth and then the number of files. With {8, 3} five files give three scores;
// with {2, 100} the file three folders further down is not reached, while shallow.kvx is still
// found.
TEST_F(DroppedFilesTest, WalkStopsAtItsLimits)
{
    for (int i = 0; i < 5; ++i)
        make(QStringLiteral("many/%1.kvx").arg(i));
    make("levels/1/2/3/too-deep.kvx");
    make("levels/shallow.kvx");

    const DroppedFiles many = collectDroppedFiles({url(dir.path() + "/many")}, {8, 3});
    EXPECT_EQ(many.scores.size(), 3);
    EXPECT_TRUE(many.truncated);

    const DroppedFiles levels = collectDroppedFiles({url(dir.path() + "/levels")}, {2, 100});
    EXPECT_EQ(levels.scores, QStringList{dir.path() + "/levels/shallow.kvx"});
    EXPECT_TRUE(levels.truncated);
}

// The link again leads back to loop itself, so a walk that followed it afresh would list a.kvx a
// second time as loop/again/a.kvx.
TEST_F(DroppedFilesTest, LinkCycleIsWalkedOnce)
{
    const QString loop = folder("loop");
    const QString score = make("loop/a.kvx");
    ASSERT_TRUE(QFile::link(loop, loop + "/again"));
    const DroppedFiles dropped = collectDroppedFiles({url(loop)});
    EXPECT_EQ(dropped.scores, QStringList{score});
}

// One local address among remote ones is enough, and its file need not exist. A path given as
// plain text does not count, nor does a null pointer.
TEST(DragDataTest, AcceptsOnlyUrlListsWithALocalFile)
{
    QMimeData local;
    local.setUrls({QUrl("https://example.org/x"), QUrl::fromLocalFile("/no/such/file.kvx")});
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/x")});
    QMimeData text;
    text.setText("/tmp/file.kvx");
    EXPECT_TRUE(carriesLocalFiles(&local));
    EXPECT_FALSE(carriesLocalFiles(&remote));
    EXPECT_FALSE(carriesLocalFiles(&text));
    EXPECT_FALSE(carriesLocalFiles(nullptr));
}

} // namespace
