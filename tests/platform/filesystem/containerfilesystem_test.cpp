/*
 * Writes containers to disk and to memory streams, reads them back and compares the entries byte
 * for byte. A container is a four-byte header, BCF and a version byte, followed by a ZIP archive.
 * Many of the malformed cases are a valid encoding with chosen bytes changed, so that a rejection
 * can be tied to one known defect. Entries are written through handles that are closed again, and
 * the container itself is stored by save or by its destructor.
 */
#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/memorystream.h"
#include "filesystem/realfilesystem.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

using filesystem::ContainerFileSystem;
using filesystem::FileHandle;
using filesystem::FileSystem;
using filesystem::FileSystemException;
using filesystem::MemoryStream;

namespace {

const char* const MiscXml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MISC>\n\t<TracksView>\n"
                            "\t\t<PreferredTrackCount>3</PreferredTrackCount>\n\t</TracksView>\n"
                            "</MISC>\n";

// The fixed seed gives the same bytes on every run. Such data hardly compresses, so an entry's
// stored size stays close to n and offsets into its data can be picked by hand.
QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : out)
        c = char(gen.bounded(256));
    return out;
}

// ASSERT_TRUE leaves only this helper when the open fails; the calling test runs on with the
// failure recorded. The handle goes back to fs and is not deleted here.
void writeEntry(FileSystem& fs, const QString& path, const QByteArray& data, int mode)
{
    FileHandle* h = nullptr;
    ASSERT_TRUE(fs.open(path, &h, mode)) << path.toStdString();
    EXPECT_EQ(h->write(data), data.size());
    fs.close(h);
}

// The marker text keeps an entry that cannot be opened apart from an empty one, which gives an
// empty array. An exception thrown by open passes through to the caller.
QByteArray readEntry(FileSystem& fs, const QString& path)
{
    FileHandle* h = nullptr;
    if (!fs.open(path, &h, FileSystem::Read))
        return "<none>";
    const QByteArray data = h->readAll();
    fs.close(h);
    return data;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A container with one entry, stored or compressed as libzip chooses.
QByteArray oneEntryContainer(const QByteArray& data)
{
    filesystem::RAMFileSystem entries;
    entries.setFileData("score.kvif", data);
    return ContainerFileSystem::encode(entries);
}

TEST(ContainerFileSystem, RoundTripThroughAFileAndThroughMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("song.kvx");
    const QByteArray score = randomBytes(70000);
    QByteArray stylesheet;
    {
        MemoryStream s;
        // These 13 bytes (4 + 1 + 3 + 1 + 4) are read back field by field below, which needs the
        // same byte order on both sides.
        s.setBigEndian();
        s.writeUInt(1);
        s.writeByte(3);
        s.write("abc", 3);
        s.writeByte(2);
        s.writeFloat(1.0f);
        stylesheet = s.data();
    }
    {
        ContainerFileSystem out(path, FileSystem::Write, true);
        writeEntry(out, "/score.kvif", score, FileSystem::Write);
        writeEntry(out, "/misc.xml", MiscXml, FileSystem::Write);
        writeEntry(out, "/BinaryStylesheet", stylesheet, FileSystem::ReadWrite);
        writeEntry(out, "/PartConfiguration", QByteArray(), FileSystem::ReadWrite);
        writeEntry(out, "/Stale", "to be removed", FileSystem::Write);
        EXPECT_TRUE(out.remove("/Stale"));
        // Written by the destructor.
    }
    const QByteArray bytes = fileBytes(path);
    // fileBytes gives an empty array for a file it cannot open, so this also stops the test before
    // the header bytes are indexed.
    ASSERT_GT(bytes.size(), 255);
    EXPECT_EQ(bytes.left(3), QByteArray("BCF"));
    EXPECT_EQ(quint8(bytes[3]), ContainerFileSystem::FormatVersion);

    MemoryStream memory(bytes);
    ContainerFileSystem fromFile(path);
    ContainerFileSystem fromMemory(&memory, true);
    for (ContainerFileSystem* c : {&fromFile, &fromMemory}) {
        // Names come back without the leading slash and sorted by character code, capitals before
        // small letters, not in the order of writing.
        EXPECT_EQ(c->entries(),
                  QStringList({"BinaryStylesheet", "PartConfiguration", "misc.xml", "score.kvif"}));
        EXPECT_TRUE(c->exists("misc.xml"));
        EXPECT_TRUE(c->exists("/" + QString("misc.xml")));
        EXPECT_FALSE(c->exists("/Stale"));
        EXPECT_EQ(readEntry(*c, "/score.kvif"), score);
        EXPECT_EQ(readEntry(*c, "misc.xml"), QByteArray(MiscXml));
        EXPECT_EQ(readEntry(*c, "/PartConfiguration"), QByteArray());

        FileHandle* h = nullptr;
        ASSERT_TRUE(c->open("/BinaryStylesheet", &h, FileSystem::Read));
        // Byte order belongs to the handle and not to the entry: read as little-endian, the bytes
        // 00 00 00 01 would give 16777216.
        h->setBigEndian();
        EXPECT_EQ(h->readUInt(), 1u);
        EXPECT_EQ(h->readByte(), 3);
        EXPECT_EQ(h->readBytes(3), QByteArray("abc"));
        EXPECT_EQ(h->readByte(), 2);
        EXPECT_EQ(h->readFloat(), 1.0f);
        EXPECT_FALSE(h->isEndOfData());
        c->close(h);

        // Opened for reading: no entry can be written or removed.
        EXPECT_FALSE(c->open("/new", &h, FileSystem::Write));
        EXPECT_FALSE(c->remove("/misc.xml"));
        EXPECT_TRUE(c->exists("/misc.xml"));
    }
}

TEST(ContainerFileSystem, UpdatesAContainerInPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("song.kvx");
    {
        ContainerFileSystem out(path, FileSystem::Write);
        writeEntry(out, "a", "first", FileSystem::Write);
        writeEntry(out, "b", "second", FileSystem::Write);
        out.save();
    }
    {
        // ReadWrite keeps the stored entries available, so a can be read and removed and b
        // overwritten in one session.
        ContainerFileSystem update(path, FileSystem::ReadWrite);
        EXPECT_EQ(readEntry(update, "a"), QByteArray("first"));
        EXPECT_TRUE(update.remove("a"));
        writeEntry(update, "b", "2nd", FileSystem::Write);
        update.save();
    }
    ContainerFileSystem reread(path);
    EXPECT_EQ(reread.entries(), QStringList({"b"}));
    EXPECT_EQ(readEntry(reread, "b"), QByteArray("2nd"));

    // A container in a writable stream is written back into it, replacing the old bytes.
    MemoryStream stream(QByteArray(100000, 'x'));
    {
        // Write does not parse the present content, so 100000 bytes of x are no obstacle. If the
        // stream were not cut to the new length, its size would stay at 100000 and fail the check
        // below.
        ContainerFileSystem inStream(&stream, true, FileSystem::Write);
        writeEntry(inStream, "only", "entry", FileSystem::Write);
    }
    EXPECT_LT(stream.size(), 1000);
    ContainerFileSystem fromStream(&stream);
    EXPECT_EQ(readEntry(fromStream, "only"), QByteArray("entry"));

    // An empty container is still a valid one.
    MemoryStream empty;
    ContainerFileSystem(&empty, true, FileSystem::Write).save();
    EXPECT_TRUE(ContainerFileSystem(&empty).entries().isEmpty());
}

TEST(ContainerFileSystem, RejectsMalformedContainersCleanly)
{
    const QByteArray good = oneEntryContainer(randomBytes(5000));
    const qsizetype zipStart = 4;
    // The central directory record repeats the sizes and the checksum of the local header, so the
    // patches below set both copies to the same value. The damage is then a disagreement with the
    // data and not one between the two records.
    const qsizetype central = good.indexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    ASSERT_EQ(good.mid(zipStart, 4), QByteArray("PK\x03\x04"));

    // Each pair is an offset and a 32-bit value, stored little-endian as ZIP fields are. Writing
    // through b.data() detaches the copy, so good stays intact for the next case.
    auto patched = [&](std::initializer_list<std::pair<qsizetype, quint32>> words) {
        QByteArray b = good;
        for (auto [at, value] : words)
            qToLittleEndian(value, b.data() + at);
        return b;
    };
    const quint32 crc = qFromLittleEndian<quint32>(good.constData() + zipStart + 14);
    // The uncompressed size in the local header (offset 22) and the central record (offset 24).
    const QByteArray oversized = patched({{zipStart + 22, 0x30000000}, {central + 24, 0x30000000}});
    // An entry that unpacks to more than it announces, as a decompression bomb would.
    const QByteArray understated = patched({{zipStart + 22, 10}, {central + 24, 10}});
    // The checksum sits 14 bytes into the local header and 16 into the central record. Flipping
    // its lowest bit makes it wrong whatever the data is.
    const QByteArray badCrc = patched({{zipStart + 14, crc ^ 1}, {central + 16, crc ^ 1}});
    QByteArray flippedData = good;
    // The local header takes 30 bytes and the name score.kvif 10 more, so offset 60 lies beyond
    // them in the entry's data. XOR with a non-zero value changes the byte whatever it held.
    flippedData[zipStart + 60] = char(flippedData[zipStart + 60] ^ 0x55);

    filesystem::RAMFileSystem many;
    // The inclusive bound makes MaxEntries + 1 entries, the smallest number over the limit.
    for (int i = 0; i <= ContainerFileSystem::MaxEntries; ++i)
        many.setFileData(QString::number(i), "x");
    QByteArray wrongVersion = good;
    wrongVersion[3] = char(ContainerFileSystem::FormatVersion + 1);

    // The error message must contain reason, so a container refused for another cause than the
    // intended one fails the test. Some cases expect the entry's name there, which shows that the
    // message says which entry is damaged.
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"empty", QByteArray(), "signature"},
        {"wrong magic", "BCX" + good.mid(3), "signature"},
        {"bare zip", good.mid(4), "signature"},
        {"wrong version", wrongVersion, "version"},
        {"header only", good.left(4), "archive"},
        {"truncated end", good.left(good.size() - 10), "damaged"},
        {"truncated middle", good.left(good.size() / 2), "damaged"},
        {"random bytes", "BCF\x01" + randomBytes(3000), "damaged"},
        {"bad CRC", badCrc, "CRC"},
        {"flipped data", flippedData, "score.kvif"},
        {"oversized entry", oversized, "more than"},
        {"understated entry", understated, "score.kvif"},
        {"too many entries", ContainerFileSystem::encode(many), "entries"},
    };
    for (const auto& c : cases) {
        MemoryStream stream(c.bytes, false);
        // Either the constructor or a later open may throw. If open merely returned false,
        // readEntry would give its marker, the loop would end and the case would count as
        // accepted.
        try {
            // Damage inside an entry's bytes shows when the entry is opened.
            ContainerFileSystem container(&stream);
            for (const QString& name : container.entries())
                readEntry(container, name);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FileSystemException& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Can't access the bundle", 0), 0u) << c.what << ": " << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        }
    }
    // Every cut of a small container is rejected, never accepted half-read or crashing.
    const QByteArray small = oneEntryContainer("tiny");
    for (qsizetype n = 0; n < small.size(); ++n) {
        MemoryStream stream(small.left(n), false);
        // The braces matter: with parentheses the statement would parse as the declaration of a
        // reference named stream and construct no container.
        EXPECT_THROW(ContainerFileSystem{&stream}, FileSystemException) << n;
    }
}

// Entries are unpacked when they are opened: a damaged entry that nothing opens does not keep the
// others from being read, and one that is opened fails then with its reason.
TEST(ContainerFileSystem, UnpacksAnEntryOnlyWhenItIsOpened)
{
    filesystem::RAMFileSystem entries;
    entries.setFileData("a.xml", "first");
    entries.setFileData("unused.bin", randomBytes(4000));
    entries.setFileData("z.xml", "last");
    QByteArray bytes = ContainerFileSystem::encode(entries);
    // The first match is the name in the entry's local header; skipping its 10 characters and 2000
    // bytes more lands near the middle of the 4000 bytes of data.
    const qsizetype damaged = bytes.indexOf("unused.bin") + 10 + 2000;
    bytes[damaged] = char(bytes[damaged] ^ 0x55);

    MemoryStream stream(bytes, false);
    ContainerFileSystem container(&stream);
    EXPECT_EQ(container.entries(), QStringList({"a.xml", "unused.bin", "z.xml"}));
    EXPECT_TRUE(container.exists("/unused.bin"));
    // Sizes are known before unpacking, so that a reader can refuse an entry too large for it.
    EXPECT_EQ(container.entrySize("/unused.bin"), 4000);
    EXPECT_EQ(container.entrySize("missing.xml"), -1);
    EXPECT_EQ(readEntry(container, "/a.xml"), "first");
    EXPECT_EQ(container.entrySize("a.xml"), 5);
    EXPECT_EQ(readEntry(container, "z.xml"), "last");
    EXPECT_EQ(readEntry(container, "z.xml"), "last") << "read twice";
    try {
        readEntry(container, "unused.bin");
        ADD_FAILURE() << "the damaged entry was read";
    } catch (const FileSystemException& e) {
        EXPECT_NE(std::string(e.what()).find("unused.bin"), std::string::npos) << e.what();
    }

    // Updating a container in place carries its unopened entries over.
    MemoryStream writable(ContainerFileSystem::encode(entries));
    {
        ContainerFileSystem update(&writable, true, FileSystem::ReadWrite);
        writeEntry(update, "a.xml", "changed", FileSystem::Write);
        EXPECT_TRUE(update.remove("z.xml"));
        update.save();
    }
    ContainerFileSystem reread(&writable);
    EXPECT_EQ(reread.entries(), QStringList({"a.xml", "unused.bin"}));
    EXPECT_EQ(readEntry(reread, "a.xml"), "changed");
    EXPECT_EQ(readEntry(reread, "unused.bin"), entries.fileData("unused.bin"));
}

TEST(ContainerFileSystem, FailsClearlyOnMissingFilesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_THROW(ContainerFileSystem(dir.filePath("missing.kvx")), FileSystemException);
    // The missing folder is reported at construction, before entries are written that could not be
    // stored.
    EXPECT_THROW(ContainerFileSystem(dir.filePath("no/such/folder/new.kvx"), FileSystem::Write),
                 FileSystemException);
    EXPECT_THROW(ContainerFileSystem(static_cast<FileHandle*>(nullptr)), FileSystemException);
    MemoryStream readOnly(QByteArray(), false);
    EXPECT_THROW(ContainerFileSystem(&readOnly, true, FileSystem::Write), FileSystemException);
    EXPECT_THROW(ContainerFileSystem(dir.filePath("x.kvx"), 5), FileSystemException);
}

} // namespace
