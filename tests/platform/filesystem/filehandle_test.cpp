/*
 * Checks how numbers, seeks and the end of data behave on file handles, using memory streams built
 * from literal bytes, then runs one sequence on both a disk folder and a RAM file system. Reading
 * and writing share one position. The end-of-data flag is not the same as being at the end: it
 * rises when a read asks for more than is left, and a successful seek lowers it. The last test
 * tries paths that climb out of the root folder.
 */
#include "filesystem/memorystream.h"
#include "filesystem/ramfilesystem.h"
#include "filesystem/realfilesystem.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <functional>

using filesystem::FileHandle;
using filesystem::MemoryStream;

namespace {

// Takes ints so that values from 0x80 up can stand in the braces without a narrowing error; each
// is cut to its low 8 bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

TEST(FileHandle, NumbersFollowTheChosenByteOrder)
{
    // Each reader returns double so that one table serves all number kinds. Nothing is lost by
    // this, as a double holds every 32-bit integer and every float exactly, and EXPECT_EQ can
    // compare without a tolerance.
    struct Case
    {
        const char* what;
        QByteArray data;
        bool bigEndian;
        std::function<double(FileHandle&)> read;
        double expected;
    };
    const Case cases[] = {
        {"int BE", bytes({0x00, 0x00, 0x01, 0x02}), true, [](FileHandle& h) { return h.readInt(); },
         258},
        {"int LE", bytes({0x02, 0x01, 0x00, 0x00}), false,
         [](FileHandle& h) { return h.readInt(); }, 258},
        {"negative int BE", bytes({0xff, 0xff, 0xff, 0xfe}), true,
         [](FileHandle& h) { return h.readInt(); }, -2},
        {"uint BE", bytes({0xff, 0xff, 0xff, 0xff}), true,
         [](FileHandle& h) { return h.readUInt(); }, 4294967295.0},
        {"short BE", bytes({0x80, 0x00}), true, [](FileHandle& h) { return h.readShort(); },
         -32768},
        {"short LE", bytes({0x34, 0x12}), false, [](FileHandle& h) { return h.readShort(); },
         0x1234},
        {"byte", bytes({0xfe}), true, [](FileHandle& h) { return h.readByte(); }, 254},
        {"float bits BE", bytes({0x3f, 0x80, 0x00, 0x00}), true,
         [](FileHandle& h) { return h.readFloat(); }, 1.0},
        {"float bits LE", bytes({0x00, 0x00, 0xc0, 0xbf}), false,
         [](FileHandle& h) { return h.readFloat(); }, -1.5},
        {"double bits BE", bytes({0x40, 0x09, 0x21, 0xfb, 0x54, 0x44, 0x2d, 0x18}), true,
         [](FileHandle& h) { return h.readDouble(); }, 3.141592653589793},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.data, false);
        stream.setBigEndian(c.bigEndian);
        EXPECT_EQ(c.read(stream), c.expected) << c.what;
        // Taking the last byte does not count as reading past the end, so atEnd is true while the
        // flag stays down.
        EXPECT_FALSE(stream.isEndOfData()) << c.what;
        EXPECT_TRUE(stream.atEnd()) << c.what;
    }
}

TEST(FileHandle, WritesReadBackInBothByteOrders)
{
    for (bool bigEndian : {true, false}) {
        MemoryStream stream;
        stream.setBigEndian(bigEndian);
        EXPECT_TRUE(stream.writeInt(-123456));
        EXPECT_TRUE(stream.writeShort(-2));
        EXPECT_TRUE(stream.writeByte(200));
        EXPECT_TRUE(stream.writeFloat(0.1f));
        EXPECT_TRUE(stream.writeUInt(0xdeadbeef));
        EXPECT_EQ(stream.write("xyz", 3), 3);
        EXPECT_EQ(stream.size(), 4 + 2 + 1 + 4 + 4 + 3);
        // The writes left the position at byte 18, where there is nothing to read, so the stream
        // must be rewound first.
        ASSERT_TRUE(stream.seek(0));
        EXPECT_EQ(stream.readInt(), -123456);
        EXPECT_EQ(stream.readShort(), -2);
        EXPECT_EQ(stream.readByte(), 200);
        EXPECT_EQ(stream.readFloat(), 0.1f);
        EXPECT_EQ(stream.readUInt(), 0xdeadbeefu);
        EXPECT_EQ(stream.readBytes(3), QByteArray("xyz"));
        EXPECT_FALSE(stream.isEndOfData());
    }
    // The round trips would also pass if the byte order were ignored on both sides; comparing the
    // raw bytes settles it.
    MemoryStream big;
    big.setBigEndian();
    big.writeInt(1);
    EXPECT_EQ(big.data(), bytes({0, 0, 0, 1}));
}

TEST(FileHandle, ReadsPastTheEndStopAndRaiseTheFlag)
{
    MemoryStream stream(bytes({1, 2, 3, 4, 5, 6}), false);
    stream.setBigEndian();
    EXPECT_EQ(stream.readInt(), 0x01020304);
    EXPECT_FALSE(stream.isEndOfData());
    EXPECT_EQ(stream.readInt(), 0); // only two bytes remain
    EXPECT_TRUE(stream.isEndOfData());
    // Bytes 5 and 6 are not offered again after the failed read; reading goes on only after a
    // seek.
    EXPECT_EQ(stream.readByte(), 0);

    // A seek lowers the flag; a huge length field delivers what is there and no more.
    ASSERT_TRUE(stream.seek(-3, FileHandle::End));
    EXPECT_FALSE(stream.isEndOfData());
    EXPECT_EQ(stream.readBytes(std::numeric_limits<qint64>::max()), bytes({4, 5, 6}));
    EXPECT_TRUE(stream.isEndOfData());
    char buffer[4];
    EXPECT_EQ(stream.read(buffer, 4), 0);

    // A reader of count-prefixed records stops on the flag instead of looping on zeros.
    MemoryStream records(bytes({0x7f, 0xff, 0xff, 0xff, 9}), false);
    records.setBigEndian();
    const quint32 count = records.readUInt();
    quint32 seen = 0;
    // The count reads as 0x7fffffff with one byte behind it. The first pass reads 9, the second
    // runs past the end and raises the flag, and the third is not entered, which makes two passes.
    for (quint32 i = 0; i < count && !records.isEndOfData(); ++i) {
        records.readByte();
        ++seen;
    }
    EXPECT_EQ(seen, 2u);
}

TEST(FileHandle, SeeksOnlyWithinTheData)
{
    MemoryStream stream(QByteArray(10, 'a'), false);
    EXPECT_TRUE(stream.seek(10));
    EXPECT_TRUE(stream.seek(-4, FileHandle::Current));
    EXPECT_EQ(stream.pos(), 6);
    // Refused seeks must leave the position at 6. The smallest qint64 probes the sum of offset and
    // size at its extreme, and 7 is no known origin.
    EXPECT_FALSE(stream.seek(11));
    EXPECT_FALSE(stream.seek(-1));
    EXPECT_FALSE(stream.seek(std::numeric_limits<qint64>::min(), FileHandle::End));
    EXPECT_FALSE(stream.seek(0, 7));
    EXPECT_EQ(stream.pos(), 6);
    EXPECT_EQ(stream.write("x", 1), -1); // read only
    EXPECT_FALSE(stream.writeInt(1));
}

TEST(FileHandle, DiskAndMemoryFilesBehaveAlike)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    filesystem::RealFileSystem disk(dir.path());
    filesystem::RAMFileSystem ram;
    // Both systems are driven through the base pointer, so a difference between them fails here.
    // Paths with a leading or doubled slash name the same file, and opening for Write creates the
    // missing folder sub.
    for (filesystem::FileSystem* fs : std::initializer_list<filesystem::FileSystem*>{&disk, &ram}) {
        FileHandle* h = nullptr;
        EXPECT_FALSE(fs->open("sub/data.bin", &h, filesystem::FileSystem::Read));
        EXPECT_EQ(h, nullptr);
        ASSERT_TRUE(fs->open("sub/data.bin", &h, filesystem::FileSystem::Write));
        h->setBigEndian();
        h->writeShort(0x0102);
        h->writeInt(7);
        fs->close(h);
        EXPECT_TRUE(fs->exists("/sub/data.bin"));

        ASSERT_TRUE(fs->open("sub//data.bin", &h, filesystem::FileSystem::Read));
        EXPECT_EQ(h->size(), 6);
        // The file holds 01 02 and no mark of the order it was written in, so the new handle swaps
        // the two bytes.
        EXPECT_EQ(h->readShort(), 0x0201); // little-endian by default
        EXPECT_FALSE(h->isWritable());
        fs->close(h);

        // ReadWrite keeps the content; Write empties it.
        ASSERT_TRUE(fs->open("sub/data.bin", &h, filesystem::FileSystem::ReadWrite));
        EXPECT_EQ(h->size(), 6);
        EXPECT_TRUE(h->truncate(2));
        fs->close(h);
        ASSERT_TRUE(fs->open("sub/data.bin", &h, filesystem::FileSystem::Read));
        EXPECT_EQ(h->size(), 2);
        fs->close(h);

        EXPECT_FALSE(fs->open("sub/data.bin", &h, 9));
        fs->close(nullptr);
        EXPECT_TRUE(fs->remove("sub/data.bin"));
        EXPECT_FALSE(fs->exists("sub/data.bin"));
        EXPECT_FALSE(fs->remove("sub/data.bin"));
    }
}

TEST(RealFileSystem, PathsNeverLeaveTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("inner");
    QFile outside(dir.filePath("secret.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("x");
    outside.close();

    filesystem::RealFileSystem fs(dir.filePath("inner"));
    FileHandle* h = nullptr;
    // The second path starts inside the folder and climbs out later, and the third uses a
    // backslash as separator. The target really exists one level up, so a path that got through
    // would be found, opened or removed and would fail a check.
    for (const char* path : {"../secret.txt", "a/../../secret.txt", "..\\secret.txt"}) {
        EXPECT_FALSE(fs.exists(path)) << path;
        EXPECT_FALSE(fs.open(path, &h, filesystem::FileSystem::Read)) << path;
        EXPECT_FALSE(fs.open(path, &h, filesystem::FileSystem::Write)) << path;
        EXPECT_FALSE(fs.remove(path)) << path;
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("secret.txt")));
    // A folder is there but cannot be opened as a file.
    QDir(dir.filePath("inner")).mkdir("folder");
    EXPECT_TRUE(fs.exists("folder"));
    EXPECT_FALSE(fs.open("folder", &h, filesystem::FileSystem::Read));
}

} // namespace
