#pragma once

#include "filesystem/filesystem.h"
#include "filesystem/ramfilesystem.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace filesystem {

class ContainerArchive;

// The native score container: the three bytes "BCF", one format-version byte, then a ZIP archive
// whose entries are the container's files ("/score.kvif", "/misc.xml", ...).
//
// Reading takes the whole container into memory at construction and checks it there: the magic,
// the version, the archive's structure, every entry's name and announced size, and the limits
// below. An entry is unpacked, and its length and checksum verified, when it is first opened, so
// entries that nothing reads cost nothing. Anything wrong throws FileSystemException with a
// message that begins "Can't access the bundle", from the constructor or from open(). Opened
// entries are then served from memory. Not safe for use from several threads at once.
//
// Opened for writing (Write or ReadWrite), the container collects its entries in memory and
// writes them on save(), or from the destructor when save() was not called after the last change.
//
// containerfilesystem.cpp holds the file-system side, containercodec.cpp the byte format
// (encode, decode, directoryLists).
class ContainerFileSystem : public FileSystem
{
public:
    static constexpr char Magic[] = "BCF";
    static constexpr quint8 FormatVersion = 1;
    static constexpr int MaxEntries = 4096;
    static constexpr qint64 MaxTotalSize = qint64(512) << 20;     // uncompressed, all entries
    static constexpr qint64 MaxContainerSize = qint64(512) << 20; // the container's own bytes

    // The container file at path. Read reads it now; Write starts empty; ReadWrite reads it when
    // it exists. withHeader false reads and writes a bare ZIP archive without the 4-byte header.
    explicit ContainerFileSystem(const QString& path, int mode = Read, bool withHeader = true);
    // The container held in a stream, read from its start. For writing, save() replaces the
    // stream's content; the stream must then outlive this object.
    explicit ContainerFileSystem(FileHandle* stream, bool withHeader = true, int mode = Read);
    ~ContainerFileSystem() override;

    bool exists(const QString& path) const override;
    bool remove(const QString& path) override;
    bool open(const QString& path, FileHandle** handle, int mode = Read) override;
    void close(FileHandle* handle) override;

    // The entry paths, normalised ("misc.xml"), sorted.
    QStringList entries() const;
    // The unpacked size of an entry, -1 when there is none: the size it announces while it is
    // still packed (opening it never unpacks more, and fails when the bytes differ), its real
    // size once opened. A reader with a limit of its own checks it before opening the entry, so
    // that an entry too large for it is never unpacked.
    qint64 entrySize(const QString& path) const;
    bool isWritable() const { return m_mode != Read; }
    // Writes the container. Throws FileSystemException when it cannot be written or when the
    // entries exceed the limits; does nothing for a container opened for reading.
    void save();

    // The container bytes for a set of entries, and the entries of container bytes; the second
    // throws FileSystemException with the reason (without the "Can't access" prefix).
    static QByteArray encode(const RAMFileSystem& entries, bool withHeader = true);
    static void decode(const QByteArray& bytes, RAMFileSystem& entries, bool withHeader = true);
    // Whether the central directory of the bare ZIP archive in the stream (no 4-byte header)
    // lists an entry of that exact name, from the directory's records alone: nothing is
    // unpacked or checked. False for bytes that hold no archive; of a directory announcing more
    // than MaxEntries entries only the first MaxEntries records are read. Leaves the stream at
    // its start.
    static bool directoryLists(FileHandle& stream, const QString& name);

private:
    void load(const QByteArray& bytes);
    // Moves the entry from the archive into m_entries when it is still packed.
    void unpack(const QString& path);
    [[noreturn]] void fail(const QString& reason) const;

    RAMFileSystem m_entries;                     // entries opened or written
    std::unique_ptr<ContainerArchive> m_archive; // entries still packed
    QString m_path;
    FileHandle* m_stream = nullptr;
    int m_mode;
    bool m_withHeader;
    bool m_dirty = false;
};

} // namespace filesystem
