/*
 * Mounts several RAM file systems in one union and checks which of them answers a path. Lookups
 * try the mounts that cover the path, higher priority first and then in order of registration;
 * writes go to the mount that already has the file, or else to the first that takes it. Handles
 * opened through the union are closed through it. Systems passed by plain pointer are declared
 * before the union, so that they outlive it.
 */
#include "filesystem/filehandle.h"
#include "filesystem/filesystemunion.h"
#include "filesystem/ramfilesystem.h"

#include <gtest/gtest.h>

using filesystem::FileHandle;
using filesystem::FileSystem;
using filesystem::FileSystemUnion;
using filesystem::RAMFileSystem;

namespace {

QByteArray readFrom(FileSystem& fs, const QString& path)
{
    FileHandle* h = nullptr;
    if (!fs.open(path, &h, FileSystem::Read))
        return "<none>";
    const QByteArray data = h->readAll();
    fs.close(h);
    return data;
}

TEST(FileSystemUnion, LooksUpThroughMountsByPriorityThenRegistrationOrder)
{
    RAMFileSystem root, first, second, high;
    root.setFileData("Styles/a.style", "root");
    root.setFileData("Fonts/x.svg", "root font");
    first.setFileData("x.svg", "first");
    first.setFileData("only-first.svg", "first only");
    second.setFileData("x.svg", "second");
    second.setFileData("y.svg", "second y");
    high.setFileData("y.svg", "high");

    FileSystemUnion u;
    ASSERT_TRUE(u.registerFilesystem(&root, "", 100));
    ASSERT_TRUE(u.registerFilesystem(&first, "Fonts", 100));
    ASSERT_TRUE(u.registerFilesystem(&second, "/Fonts/", 100));
    ASSERT_TRUE(u.registerFilesystem(&high, "Fonts", 200));
    // A bare nullptr would fit both the plain pointer and the unique_ptr overload, so the cast
    // picks one.
    EXPECT_FALSE(u.registerFilesystem(static_cast<FileSystem*>(nullptr), "x", 1));
    EXPECT_FALSE(u.registerFilesystem(&root, "../up", 1));

    // For Fonts/x.svg three mounts of priority 100 have a file: root as Fonts/x.svg, first and
    // second as x.svg below their mount point. The mount with priority 200 has none, so
    // registration order decides for root.
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"Styles/a.style", "root"},
        {"/Styles/a.style", "root"},
        {"Fonts/x.svg", "root font"}, // equal priority: the root was registered first
        {"Fonts/y.svg", "high"},      // the higher priority wins over registration order
        {"Fonts/only-first.svg", "first only"},
        {"fonts/only-first.svg", "<none>"}, // mount points are case-sensitive
        {"FontsX/x.svg", "<none>"},         // a mount covers whole segments only
        {"Fonts/../Styles/a.style", "<none>"},
        {"Missing/file", "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readFrom(u, c.path), QByteArray(c.expected)) << c.path;
        // No stored file contains the marker text, so it can stand for absence, and exists must
        // agree with open on each path.
        EXPECT_EQ(u.exists(c.path), QByteArray(c.expected) != "<none>") << c.path;
    }

    // remove takes the file from the first mount that has it; the next one shows through.
    EXPECT_TRUE(u.remove("Fonts/y.svg"));
    EXPECT_EQ(readFrom(u, "Fonts/y.svg"), QByteArray("second y"));
    EXPECT_FALSE(high.exists("y.svg"));
}

TEST(FileSystemUnion, WritesGoToTheMountThatHasTheFileOrTheFirstThatTakesIt)
{
    RAMFileSystem a, b;
    b.setFileData("existing.txt", "old");
    FileSystemUnion u;
    u.registerFilesystem(&a, "Data", 100);
    u.registerFilesystem(&b, "Data", 100);

    FileHandle* h = nullptr;
    ASSERT_TRUE(u.open("Data/existing.txt", &h, FileSystem::Write));
    h->write("new", 3);
    u.close(h);
    ASSERT_TRUE(u.open("Data/fresh.txt", &h, FileSystem::Write));
    h->write("fresh", 5);
    u.close(h);

    EXPECT_EQ(b.fileData("existing.txt"), QByteArray("new"));
    EXPECT_FALSE(a.exists("existing.txt"));
    EXPECT_EQ(a.fileData("fresh.txt"), QByteArray("fresh"));
    EXPECT_FALSE(u.open("Elsewhere/fresh.txt", &h, FileSystem::Write)); // no mount covers it
    // After the earlier close h still held the old pointer, so this shows that a failed open sets
    // it to null.
    EXPECT_EQ(h, nullptr);
}

TEST(FileSystemUnion, OwnsWhatItIsGivenAndClosesHandlesWithTheirSystem)
{
    auto owned = std::make_unique<RAMFileSystem>();
    owned->setFileData("f", "data");
    FileHandle* h = nullptr;
    {
        FileSystemUnion u;
        ASSERT_TRUE(u.registerFilesystem(std::move(owned), "m", 1));
        ASSERT_TRUE(u.open("m/f", &h, FileSystem::Read));
        EXPECT_EQ(h->readAll(), QByteArray("data"));
        u.close(h);
        u.close(h); // a second close of the same pointer is ignored
        ASSERT_TRUE(u.open("m/f", &h, FileSystem::Read));
        // Left open: the union hands it back to its file system on destruction.
    }
    // Getting here means that destroying the union with a handle open did not crash. The handle
    // went with it, so h must not be used any more.
    SUCCEED();
}

} // namespace
