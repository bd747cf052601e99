// The byte format of ContainerFileSystem: writing the header and ZIP archive through libzip;
// reading is ContainerArchive's.
#include "filesystem/containerfilesystem.h"

#include "filesystem/containerarchive.h"
#include "filesystem/filehandle.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/zipdirectoryend.h"

#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace filesystem {

namespace {

struct SourceFreer
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

} // namespace

void ContainerFileSystem::decode(const QByteArray& bytes, RAMFileSystem& entries, bool withHeader)
{
    entries.clear();
    ContainerArchive archive(bytes, withHeader);
    for (const QString& name : archive.names())
        entries.setFileData(name, archive.take(name));
}

bool ContainerFileSystem::directoryLists(FileHandle& stream, const QString& name)
{
    // A directory record: its signature, then at 28, 30 and 32 the lengths of the name that
    // follows the record's 46 bytes, of the extra field and of the comment after the name.
    constexpr qint64 RecordSize = 46;
    const QByteArray wanted = name.toUtf8();
    const qint64 size = stream.size();
    const auto bytesAt = [&](qint64 at, qint64 n) {
        if (at < 0 || at > size || !stream.seek(at))
            return QByteArray();
        return stream.readBytes(std::min(n, size - at));
    };
    bool found = false;
    for (const ZipDirectoryEnd& end : zipDirectoryEnds(size, bytesAt)) {
        if (end.offset > quint64(size))
            continue;
        // Of a directory announcing more entries than a container may hold, the first ones are
        // looked at: an archive that names the file there is read, and refused for its size.
        const quint64 entries = std::min(end.entries, quint64(MaxEntries));
        qint64 at = qint64(end.offset);
        for (quint64 i = 0; i < entries && !found; ++i) {
            const QByteArray bytes = bytesAt(at, RecordSize);
            if (bytes.size() < RecordSize)
                break;
            std::array<char, RecordSize> record;
            std::memcpy(record.data(), bytes.constData(), RecordSize);
            if (std::memcmp(record.data(), "PK\x01\x02", 4) != 0)
                break;
            const qint64 nameLength = qFromLittleEndian<quint16>(record.data() + 28);
            found = nameLength == wanted.size() && bytesAt(at + RecordSize, nameLength) == wanted;
            at += RecordSize + nameLength + qFromLittleEndian<quint16>(record.data() + 30) +
                  qFromLittleEndian<quint16>(record.data() + 32);
        }
        if (found)
            break;
    }
    stream.seek(0);
    return found;
}

QByteArray ContainerFileSystem::encode(const RAMFileSystem& entries, bool withHeader)
{
    QByteArray out;
    if (withHeader) {
        out.append(Magic, 3);
        out.append(char(FormatVersion));
    }
    const QStringList names = entries.files();
    if (names.isEmpty()) {
        // libzip writes nothing for an archive without entries; an empty ZIP is its end record.
        static const char emptyZip[22] = {'P', 'K', 5, 6};
        return out.append(emptyZip, sizeof emptyZip);
    }

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> target(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target)
        throw FileSystemException("the archive cannot be created");
    zip_t* archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
    if (!archive)
        throw FileSystemException("the archive cannot be created: " +
                                  std::string(zip_error_strerror(&error)));
    zip_source_keep(target.get()); // survives zip_close, which drops one reference

    // The entries' bytes must stay alive until zip_close.
    std::vector<QByteArray> kept;
    kept.reserve(size_t(names.size()));
    for (const QString& name : names) {
        kept.push_back(entries.fileData(name));
        zip_source_t* data = zip_source_buffer(archive, kept.back().constData(),
                                               zip_uint64_t(kept.back().size()), 0);
        const QByteArray utf8 = name.toUtf8();
        if (!data || zip_file_add(archive, utf8.constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
            if (data)
                zip_source_free(data);
            const std::string reason = zip_strerror(archive);
            zip_discard(archive);
            throw FileSystemException("entry \"" + utf8.toStdString() + "\": " + reason);
        }
    }
    if (zip_close(archive) != 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw FileSystemException("the archive cannot be written: " + reason);
    }

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_open(target.get()) != 0)
        throw FileSystemException("the written archive cannot be read back");
    if (zip_source_stat(target.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        zip_source_close(target.get());
        throw FileSystemException("the written archive cannot be read back");
    }
    const qsizetype header = out.size();
    out.resize(header + qsizetype(st.size));
    const zip_int64_t got = zip_source_read(target.get(), out.data() + header, st.size);
    zip_source_close(target.get());
    if (got != zip_int64_t(st.size))
        throw FileSystemException("the written archive cannot be read back");
    return out;
}

} // namespace filesystem
