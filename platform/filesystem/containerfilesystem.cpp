/*
 * Presents a ZIP container, taken from a path or a caller's stream, as a set of named entries.
 * Loading only opens the archive: an entry stays packed in m_archive until open() or save() moves
 * it into m_entries, so a name is not in both at once and lookups consult the two in turn. Changes
 * gather in memory under m_dirty, and save() writes the whole container anew. The destructor saves
 * whatever is still pending.
 */
#include "filesystem/containerfilesystem.h"

#include "filesystem/containerarchive.h"
#include "filesystem/filehandle.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/pathnames.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace filesystem {

ContainerFileSystem::ContainerFileSystem(const QString& path, int mode, bool withHeader)
    : m_path(path), m_mode(mode), m_withHeader(withHeader)
{
    if (mode != Read && mode != Write && mode != ReadWrite)
        fail(QStringLiteral("unknown open mode %1").arg(mode));
    const QFileInfo info(path);
    // A new container starts dirty, so it is written even if no entry is ever added. The folder is
    // checked now because the file itself is not created before save().
    if (mode == Write || (mode == ReadWrite && !info.exists())) {
        if (!QFileInfo(info.absolutePath()).isDir())
            fail(QStringLiteral("its folder does not exist"));
        m_dirty = true;
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    if (file.size() > MaxContainerSize)
        fail(QStringLiteral("the file is larger than %1 bytes").arg(MaxContainerSize));
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        fail(QStringLiteral("the file could not be read completely"));
    load(bytes);
}

ContainerFileSystem::ContainerFileSystem(FileHandle* stream, bool withHeader, int mode)
    : m_path(QStringLiteral("(stream)")), m_stream(stream), m_mode(mode), m_withHeader(withHeader)
{
    if (!stream)
        fail(QStringLiteral("no stream"));
    if (mode != Read && mode != Write && mode != ReadWrite)
        fail(QStringLiteral("unknown open mode %1").arg(mode));
    if (mode != Read && !stream->isWritable())
        fail(QStringLiteral("the stream is read only"));
    // An empty stream opened for ReadWrite counts as a new container, since zero bytes would be
    // rejected as an archive.
    if (mode == Write || (mode == ReadWrite && stream->size() == 0)) {
        m_dirty = true;
        return;
    }
    if (stream->size() > MaxContainerSize)
        fail(QStringLiteral("the stream is larger than %1 bytes").arg(MaxContainerSize));
    if (!stream->seek(0))
        fail(QStringLiteral("the stream cannot be read from its start"));
    const QByteArray bytes = stream->readAll();
    if (bytes.size() != stream->size())
        fail(QStringLiteral("the stream could not be read completely"));
    load(bytes);
}

ContainerFileSystem::~ContainerFileSystem()
{
    if (!m_dirty || m_mode == Read)
        return;
    // An exception leaving a destructor would end the program, so a failed save is only logged
    // here. A caller that must know the outcome has to call save() first; success clears m_dirty
    // and nothing is written twice.
    try {
        save();
    } catch (const FileSystemException& e) {
        qWarning("%s", e.what());
    }
}

void ContainerFileSystem::fail(const QString& reason) const
{
    throw FileSystemException(
        QStringLiteral("Can't access the bundle %1: %2").arg(m_path, reason).toStdString());
}

void ContainerFileSystem::load(const QByteArray& bytes)
{
    try {
        m_archive = std::make_unique<ContainerArchive>(bytes, m_withHeader);
    } catch (const FileSystemException& e) {
        // Thrown again through fail() so that the message also names the container.
        fail(QString::fromStdString(e.what()));
    }
}

// Does nothing for a name that is not packed, so callers need not check first. A failed take()
// leaves the entry listed in the archive.
void ContainerFileSystem::unpack(const QString& path)
{
    if (!m_archive)
        return;
    const std::optional<QString> name = normalizePath(path);
    if (!name || !m_archive->contains(*name))
        return;
    try {
        m_entries.setFileData(*name, m_archive->take(*name));
    } catch (const FileSystemException& e) {
        fail(QString::fromStdString(e.what()));
    }
}

QStringList ContainerFileSystem::entries() const
{
    QStringList names = m_entries.files();
    if (m_archive) {
        names += m_archive->names();
        names.sort();
    }
    return names;
}

qint64 ContainerFileSystem::entrySize(const QString& path) const
{
    // An unpacked entry may have been changed since loading, so its current bytes are measured; a
    // packed one reports its announced size without being unpacked.
    if (m_entries.exists(path))
        return m_entries.fileData(path).size();
    const std::optional<QString> name = normalizePath(path);
    return m_archive && name ? m_archive->size(*name) : -1;
}

bool ContainerFileSystem::exists(const QString& path) const
{
    if (m_entries.exists(path))
        return true;
    const std::optional<QString> name = normalizePath(path);
    return m_archive && name && m_archive->contains(*name);
}

bool ContainerFileSystem::remove(const QString& path)
{
    if (m_mode == Read)
        return false;
    const std::optional<QString> name = normalizePath(path);
    // Looked up before forget(), because the result decides below whether anything was removed and
    // the container became dirty.
    const bool packed = m_archive && name && m_archive->contains(*name);
    if (packed)
        m_archive->forget(*name);
    if (!m_entries.remove(path) && !packed)
        return false;
    m_dirty = true;
    return true;
}

bool ContainerFileSystem::open(const QString& path, FileHandle** handle, int mode)
{
    if (mode != Read && m_mode == Read) {
        if (handle)
            *handle = nullptr;
        return false;
    }
    if (mode == Write) {
        // The entry is emptied: its packed bytes are never needed.
        const std::optional<QString> name = normalizePath(path);
        if (m_archive && name)
            m_archive->forget(*name);
    } else {
        // Read and ReadWrite need the existing bytes, so a damaged entry makes this throw rather
        // than return false.
        unpack(path);
    }
    if (!m_entries.open(path, handle, mode))
        return false;
    // Later writes go straight to the handle and are not seen here, so opening for writing already
    // counts as a change.
    if (mode != Read)
        m_dirty = true;
    return true;
}

void ContainerFileSystem::close(FileHandle* handle)
{
    m_entries.close(handle);
}

void ContainerFileSystem::save()
{
    if (m_mode == Read)
        return;
    // encode() takes only m_entries, so an entry left packed would vanish from the saved
    // container. names() returns a separate list, which lets unpack() shrink the archive during
    // the loop.
    if (m_archive) {
        for (const QString& name : m_archive->names())
            unpack(name);
    }
    if (m_entries.files().size() > MaxEntries)
        fail(QStringLiteral("more than %1 entries").arg(MaxEntries));
    if (m_entries.totalSize() > MaxTotalSize)
        fail(QStringLiteral("the entries hold more than %1 bytes").arg(MaxTotalSize));
    const QByteArray bytes = encode(m_entries, m_withHeader);
    if (m_stream) {
        // Cutting the stream after the write removes the tail of a longer predecessor: 900 bytes
        // written over 1000 would otherwise leave 100 old ones at the end.
        if (!m_stream->seek(0) || m_stream->write(bytes) != bytes.size() ||
            !m_stream->truncate(bytes.size()))
            fail(QStringLiteral("the stream could not be written"));
    } else {
        // QSaveFile replaces the target only on commit, so a failed write leaves the previous
        // container in place.
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            fail(file.errorString());
    }
    m_dirty = false;
}

} // namespace filesystem
