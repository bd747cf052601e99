#include "filesystem/containerarchive.h"

#include "filesystem/containerfilesystem.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/pathnames.h"
#include "filesystem/zipdirectoryend.h"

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

// An entry name as a message quotes it: a name of up to 65,535 bytes is cut to a line.
QString shown(const QString& name)
{
    constexpr qsizetype MaxShown = 60;
    if (name.size() <= MaxShown)
        return name;
    // A character outside the basic plane is kept whole or left out.
    return name.left(name.at(MaxShown - 1).isHighSurrogate() ? MaxShown - 1 : MaxShown) +
           QStringLiteral("...");
}

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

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
        reject(QStringLiteral("entry \"%1\": %2")
                   .arg(shown(name), zipErrorText(zip_get_error(archive))));
    QByteArray data(size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const zip_int64_t n = zip_fread(file.get(), data.data() + got, zip_uint64_t(size - got));
        if (n < 0)
            reject(QStringLiteral("entry \"%1\": %2")
                       .arg(shown(name), QString::fromUtf8(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        got += n;
    }
    if (got != size)
        reject(QStringLiteral("entry \"%1\" is shorter than announced").arg(shown(name)));
    // The checksum is compared when the end of the entry is reached.
    char extra = 0;
    const zip_int64_t more = zip_fread(file.get(), &extra, 1);
    if (more < 0)
        reject(QStringLiteral("entry \"%1\": %2")
                   .arg(shown(name), QString::fromUtf8(zip_file_strerror(file.get()))));
    if (more > 0)
        reject(QStringLiteral("entry \"%1\" is longer than announced").arg(shown(name)));
    return data;
}

} // namespace

ContainerArchive::ContainerArchive(const QByteArray& bytes, bool withHeader) : m_bytes(bytes)
{
    if (bytes.size() > ContainerFileSystem::MaxContainerSize)
        reject(QStringLiteral("the container is larger than %1 bytes")
                   .arg(ContainerFileSystem::MaxContainerSize));
    qsizetype offset = 0;
    if (withHeader) {
        if (bytes.size() < HeaderSize ||
            std::memcmp(bytes.constData(), ContainerFileSystem::Magic, 3) != 0)
            reject(QStringLiteral("not a native container (no \"BCF\" signature)"));
        const quint8 version = quint8(bytes[3]);
        if (version != ContainerFileSystem::FormatVersion)
            reject(QStringLiteral("unsupported container version %1").arg(version));
        offset = HeaderSize;
    }

    zip_error_t error;
    zip_error_init(&error);
    const qsizetype length = bytes.size() - offset;
    if (length == 0)
        reject(QStringLiteral("the archive is missing"));
    // Opening the archive reads its whole directory, for each end record it tries: the entries
    // every end record announces are counted first.
    const auto bytesAt = [&](qint64 at, qint64 n) { return m_bytes.mid(offset + at, n); };
    for (const ZipDirectoryEnd& end : zipDirectoryEnds(length, bytesAt)) {
        if (end.entries > quint64(ContainerFileSystem::MaxEntries))
            reject(QStringLiteral("the archive has more than %1 entries")
                       .arg(ContainerFileSystem::MaxEntries));
    }
    std::unique_ptr<zip_source_t, SourceFreer> source(
        zip_source_buffer_create(m_bytes.constData() + offset, zip_uint64_t(length), 0, &error));
    if (!source)
        reject(QStringLiteral("the archive cannot be read: %1").arg(zipErrorText(&error)));
    // The central directory is what counts: writers that stream an entry put zeros or other
    // values in its local header and the real ones after the data, which every reader accepts.
    // Each entry's sizes and checksum are verified when it is unpacked.
    zip_t* archive = zip_open_from_source(source.get(), ZIP_RDONLY, &error);
    if (!archive) {
        const QString reason = zipErrorText(&error);
        zip_error_fini(&error);
        reject(QStringLiteral("the archive is damaged: %1").arg(reason));
    }
    source.release(); // the archive owns it now
    m_zip.reset(archive);

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > ContainerFileSystem::MaxEntries)
        reject(QStringLiteral("the archive has more than %1 entries")
                   .arg(ContainerFileSystem::MaxEntries));

    // Every announced size is checked here; the bytes are unpacked when an entry is opened.
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            reject(QStringLiteral("entry %1 cannot be read").arg(i));
        const QString raw = QString::fromUtf8(st.name);
        if (raw.endsWith(QLatin1Char('/')))
            continue; // folder entry
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            reject(QStringLiteral("entry \"%1\" is encrypted").arg(shown(raw)));
        const std::optional<QString> name = normalizePath(raw);
        if (!name || name->isEmpty())
            reject(QStringLiteral("entry \"%1\" has an invalid name").arg(shown(raw)));
        if (st.size > zip_uint64_t(ContainerFileSystem::MaxTotalSize) ||
            total + qint64(st.size) > ContainerFileSystem::MaxTotalSize)
            reject(QStringLiteral("the entries hold more than %1 bytes")
                       .arg(ContainerFileSystem::MaxTotalSize));
        total += qint64(st.size);
        if (!m_entries.emplace(*name, Entry{zip_uint64_t(i), qint64(st.size)}).second)
            reject(QStringLiteral("entry \"%1\" appears twice").arg(shown(*name)));
    }
}

ContainerArchive::~ContainerArchive() = default;

void ContainerArchive::ZipDiscarder::operator()(zip* archive) const
{
    zip_discard(archive);
}

QStringList ContainerArchive::names() const
{
    QStringList out;
    for (const auto& entry : m_entries)
        out.append(entry.first);
    return out;
}

bool ContainerArchive::contains(const QString& name) const
{
    return m_entries.count(name) != 0;
}

qint64 ContainerArchive::size(const QString& name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? -1 : it->second.size;
}

QByteArray ContainerArchive::take(const QString& name)
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return {};
    QByteArray bytes = readEntry(m_zip.get(), it->second.index, it->second.size, name);
    m_entries.erase(it);
    return bytes;
}

void ContainerArchive::forget(const QString& name)
{
    m_entries.erase(name);
}

} // namespace filesystem
