// The byte format of ContainerFileSystem: header and ZIP archive through libzip.
#include "filesystem/containerfilesystem.h"

#include "filesystem/filesystemexception.h"
#include "filesystem/pathnames.h"

#include <zip.h>

#include <cstring>
#include <memory>

namespace filesystem {

namespace {

constexpr int HeaderSize = 4;

[[noreturn]] void reject(const QString& reason)
{
    throw FileSystemException(reason.toStdString());
}

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

struct ArchiveCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct SourceFreer
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// Reads one entry completely and makes libzip verify its checksum and length.
QByteArray readEntry(zip_t* archive, zip_uint64_t index, qint64 size, const QString& name)
{
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive, index, 0));
    if (!file)
        reject(QStringLiteral("entry \"%1\": %2").arg(name, zipErrorText(zip_get_error(archive))));
    QByteArray data(size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const zip_int64_t n = zip_fread(file.get(), data.data() + got, zip_uint64_t(size - got));
        if (n < 0)
            reject(QStringLiteral("entry \"%1\": %2")
                       .arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        got += n;
    }
    if (got != size)
        reject(QStringLiteral("entry \"%1\" is shorter than announced").arg(name));
    // The checksum is compared when the end of the entry is reached.
    char extra = 0;
    const zip_int64_t more = zip_fread(file.get(), &extra, 1);
    if (more < 0)
        reject(QStringLiteral("entry \"%1\": %2")
                   .arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
    if (more > 0)
        reject(QStringLiteral("entry \"%1\" is longer than announced").arg(name));
    return data;
}

} // namespace

void ContainerFileSystem::decode(const QByteArray& bytes, RAMFileSystem& entries, bool withHeader)
{
    entries.clear();
    if (bytes.size() > MaxContainerSize)
        reject(QStringLiteral("the container is larger than %1 bytes").arg(MaxContainerSize));
    qsizetype offset = 0;
    if (withHeader) {
        if (bytes.size() < HeaderSize || std::memcmp(bytes.constData(), Magic, 3) != 0)
            reject(QStringLiteral("not a native container (no \"BCF\" signature)"));
        const quint8 version = quint8(bytes[3]);
        if (version != FormatVersion)
            reject(QStringLiteral("unsupported container version %1").arg(version));
        offset = HeaderSize;
    }

    zip_error_t error;
    zip_error_init(&error);
    const qsizetype length = bytes.size() - offset;
    if (length == 0)
        reject(QStringLiteral("the archive is missing"));
    std::unique_ptr<zip_source_t, SourceFreer> source(
        zip_source_buffer_create(bytes.constData() + offset, zip_uint64_t(length), 0, &error));
    if (!source)
        reject(QStringLiteral("the archive cannot be read: %1").arg(zipErrorText(&error)));
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        const QString reason = zipErrorText(&error);
        zip_error_fini(&error);
        reject(QStringLiteral("the archive is damaged: %1").arg(reason));
    }
    source.release(); // the archive owns it now

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > MaxEntries)
        reject(QStringLiteral("the archive has more than %1 entries").arg(MaxEntries));

    // Check every announced size before anything is unpacked.
    struct Entry
    {
        zip_uint64_t index;
        QString name;
        qint64 size;
    };
    std::vector<Entry> files;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            reject(QStringLiteral("entry %1 cannot be read").arg(i));
        const QString raw = QString::fromUtf8(st.name);
        if (raw.endsWith(QLatin1Char('/')))
            continue; // folder entry
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            reject(QStringLiteral("entry \"%1\" is encrypted").arg(raw));
        const std::optional<QString> name = normalizePath(raw);
        if (!name || name->isEmpty())
            reject(QStringLiteral("entry \"%1\" has an invalid name").arg(raw));
        if (st.size > zip_uint64_t(MaxTotalSize) || total + qint64(st.size) > MaxTotalSize)
            reject(QStringLiteral("the entries hold more than %1 bytes").arg(MaxTotalSize));
        total += qint64(st.size);
        files.push_back({zip_uint64_t(i), *name, qint64(st.size)});
    }
    for (const Entry& e : files) {
        if (entries.exists(e.name))
            reject(QStringLiteral("entry \"%1\" appears twice").arg(e.name));
        entries.setFileData(e.name, readEntry(archive.get(), e.index, e.size, e.name));
    }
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
