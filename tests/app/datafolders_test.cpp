/*
 * Checks the folder lookup and creation, the rules for private folders and the recursive removal
 * against real files on disk. The fixture applies an isolated environment before each test, and
 * the tests build their expected paths from its data, system, tmp and run folders. Modes and links
 * are read back from the file system itself, so a call that only reports success does not pass
 * where the result on disk is checked. The removal tests add a small tree to delete and a second
 * tree outside it that has to survive.
 */
#include "isolatedenvironment.h"
#include "os/datafolders.h"
#include "os/datafoldertable.h"
#include "os/privatefolders.h"
#include "os/processutils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link would give its own mode and not its target's. The mask keeps the
// permission bits with the set-id and sticky bits and drops the file type, so a folder compares
// equal to plain 0700. When lstat fails, the zeroed structure gives 0.
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Makes missing parent folders first, so a test can name a nested file straight away. A failed
// ASSERT leaves only this helper: the calling test is marked failed but goes on.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

class DataFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override { env.apply(); }
    IsolatedEnvironment env;
};

// The two cases use different names, AppAbsent and AppPrepared, so the folders made for one cannot
// affect the other in the environment they share. Without a system folder the common kind gives
// the user folder, which init creates itself.
TEST_F(DataFoldersTest, CommonFolderIsTheSystemOneOnlyWhenPrepared)
{
    struct Case
    {
        const char* name;
        bool prepared;
    };
    for (const Case& c : {Case{"Absent", false}, Case{"Prepared", true}}) {
        SCOPED_TRACE(c.name);
        const QString system = env.path("system") + QStringLiteral("/App") + c.name;
        if (c.prepared)
            QDir().mkpath(system);
        DataFolderTable table;
        table.init(QStringLiteral("App") + c.name);
        const QString user = env.path("data") + QStringLiteral("/App") + c.name;
        EXPECT_EQ(table.folder(DataFolderTable::UserKind), user);
        EXPECT_EQ(table.folder(DataFolderTable::CommonKind), c.prepared ? system : user);
        EXPECT_TRUE(QFileInfo(user).isDir());
        EXPECT_EQ(QFileInfo::exists(system), c.prepared) << "system folders are never created";
    }
}

// The second init leaves entries 0 and 1 at First, yet still creates the folder for Second on
// disk. Index 2 lies past both kinds and gives an empty string.
TEST_F(DataFoldersTest, FirstEntriesStayButLaterFoldersAreCreated)
{
    DataFolderTable table;
    table.init(QStringLiteral("First"));
    table.init(QStringLiteral("Second"));
    EXPECT_EQ(table.folder(0), env.path("data") + QStringLiteral("/First"));
    EXPECT_EQ(table.folder(1), env.path("data") + QStringLiteral("/First"));
    EXPECT_TRUE(QFileInfo(env.path("data") + QStringLiteral("/Second")).isDir());
    EXPECT_TRUE(table.folder(2).isEmpty());
}

TEST_F(DataFoldersTest, ProcessWideTable)
{
    initDataDirectories(QStringLiteral("Plenora Player"));
    EXPECT_EQ(dataDirectory(0), env.path("data") + QStringLiteral("/Plenora Player"));
    EXPECT_TRUE(dataDirectory(2).isEmpty());
    EXPECT_TRUE(ensureDirectory(env.path("data") + QStringLiteral("/a/b/c")));
    EXPECT_FALSE(ensureDirectory(QString()));
}

// Each case prepares a path of its own under tmp and then asks for it as a private folder. A
// missing folder is created and an open one of ours is tightened from 0777 to 0700, while a link
// or a plain file is refused with an error text.
TEST_F(DataFoldersTest, PrivateFolderRules)
{
    const QString base = env.path("tmp");
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> prepare;
        bool accepted;
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, true},
        {"ours but open",
         [](const QString& p) {
             QDir().mkdir(p);
             ::chmod(QFile::encodeName(p).constData(), 0777);
         },
         true},
        {"symbolic link",
         [&](const QString& p) {
             // The target is ours and already 0700, so the link itself is the only ground left for
             // the refusal.
             QDir().mkdir(base + QStringLiteral("/target"));
             ::chmod(QFile::encodeName(base + QStringLiteral("/target")).constData(), 0700);
             QFile::link(base + QStringLiteral("/target"), p);
         },
         false},
        {"plain file", [](const QString& p) { writeFile(p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = base + QLatin1Char('/') + QString::fromLatin1(c.name);
        c.prepare(path);
        QString error;
        EXPECT_EQ(makePrivateFolder(path, &error), c.accepted) << error.toStdString();
        if (c.accepted)
            EXPECT_EQ(modeOf(path), mode_t(0700));
        else
            EXPECT_FALSE(error.isEmpty());
    }
    // A relative path is refused, and the error argument may be left out.
    EXPECT_FALSE(makePrivateFolder(QStringLiteral("relative/folder")));
}

TEST_F(DataFoldersTest, FolderOfAnotherUserIsRefused)
{
    // Only root may give a folder away with chown, so the test is skipped for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to hand a folder to another user";
    const QString path = env.path("tmp") + QStringLiteral("/foreign");
    // The mode is already the accepted 0700, so that the owner is the only thing wrong with the
    // folder.
    QDir().mkdir(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    EXPECT_FALSE(makePrivateFolder(path));
}

// The runtime folder is a subfolder of the run folder only while that one is private. Opening it
// to 0755 or unsetting the variable both lead back to the temp root, which is read first as the
// value to compare with.
TEST_F(DataFoldersTest, RuntimeFolderFallsBackWhenNotPrivate)
{
    const QString tempRoot = privateTempRoot();
    ASSERT_FALSE(tempRoot.isEmpty());
    EXPECT_EQ(modeOf(tempRoot), mode_t(0700));
    EXPECT_EQ(privateRuntimeFolder(), env.path("run") + QStringLiteral("/plenora-player"));

    ::chmod(QFile::encodeName(env.path("run")).constData(), 0755);
    EXPECT_EQ(privateRuntimeFolder(), tempRoot);
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(privateRuntimeFolder(), tempRoot);
}

TEST_F(DataFoldersTest, UpdaterFolderLivesInThePrivateRoot)
{
    const QString path = updaterTempPath();
    EXPECT_EQ(path, privateTempRoot() + QStringLiteral("/Velmora Music/Plenora Player/Updater"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// Adds the tree to remove, with files at three depths, and an outside tree that the links of the
// tests point to. A removal that followed a link would lose one of the keep.txt files.
class RemovalTest : public DataFoldersTest
{
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        root = env.path("tmp") + QStringLiteral("/tree");
        outside = env.path("tmp") + QStringLiteral("/outside");
        writeFile(outside + QStringLiteral("/keep.txt"));
        writeFile(outside + QStringLiteral("/inner/keep.txt"));
        writeFile(root + QStringLiteral("/a.txt"));
        writeFile(root + QStringLiteral("/sub/b.txt"));
        writeFile(root + QStringLiteral("/sub/deeper/c.txt"));
    }
    QString root;
    QString outside;
};

// Covers a link to a folder, a link to a file in a subfolder and a link whose target is missing.
// Since a folder can only be removed once it is empty, the missing root shows that all three links
// went too.
TEST_F(RemovalTest, RemovesLinksButNeverTheirTargets)
{
    QFile::link(outside, root + QStringLiteral("/linkToFolder"));
    QFile::link(outside + QStringLiteral("/keep.txt"), root + QStringLiteral("/sub/linkToFile"));
    QFile::link(env.path("tmp") + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling"));

    removeDirectoryRecursively(root);

    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/inner/keep.txt")));
}

TEST_F(RemovalTest, ALinkGivenAsTheFolderIsRemovedAlone)
{
    const QString link = env.path("tmp") + QStringLiteral("/link");
    QFile::link(outside, link);
    removeDirectoryRecursively(link);
    // Asks for the link itself, because exists() follows links and would also be false for one
    // left dangling.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/inner/keep.txt")));
}

// The hidden file is not deleted, so sub and the root above it stay as well. Everything else still
// goes: a.txt, b.txt and the folder deeper, which is empty once c.txt is deleted.
TEST_F(RemovalTest, HiddenFilesStayWithTheirFolders)
{
    writeFile(root + QStringLiteral("/sub/.hidden"));
    removeDirectoryRecursively(root);
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/sub/.hidden")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/sub/b.txt")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/sub/deeper")));
}

// Only a folder is removed: the path of a file, a missing path and a null string all leave the
// tree as it was.
TEST_F(RemovalTest, FilesAndMissingPathsAreLeftAlone)
{
    removeDirectoryRecursively(root + QStringLiteral("/a.txt"));
    removeDirectoryRecursively(root + QStringLiteral("/missing"));
    removeDirectoryRecursively(QString());
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/a.txt")));
}

} // namespace
