/*
 * Keeps whole files in memory as shared byte buffers in a map keyed by normalized path, so each
 * lookup by path goes through normalizePath first. open passes the map's own buffer to the stream,
 * while Write and setFileData put a new buffer in the entry; whoever still holds the old one keeps
 * its bytes.
 */
#include "filesystem/ramfilesystem.h"

#include "filesystem/memorystream.h"
#include "filesystem/pathnames.h"

namespace filesystem {

bool RAMFileSystem::exists(const QString& path) const
{
    const std::optional<QString> key = normalizePath(path);
    return key && m_files.count(*key) != 0;
}

bool RAMFileSystem::remove(const QString& path)
{
    const std::optional<QString> key = normalizePath(path);
    return key && m_files.erase(*key) != 0;
}

bool RAMFileSystem::open(const QString& path, FileHandle** handle, int mode)
{
    if (!handle)
        return false;
    *handle = nullptr;
    const std::optional<QString> key = normalizePath(path);
    // An empty key is the root, which cannot be opened as a file.
    if (!key || key->isEmpty())
        return false;
    const auto it = m_files.find(*key);
    std::shared_ptr<QByteArray> buffer;
    switch (mode) {
    case Read:
        if (it == m_files.end())
            return false;
        buffer = it->second;
        break;
    case Write:
        buffer = std::make_shared<QByteArray>();
        m_files[*key] = buffer;
        break;
    // Existing content is kept; an empty file is added only when the path has none.
    case ReadWrite:
        buffer =
            it != m_files.end() ? it->second : (m_files[*key] = std::make_shared<QByteArray>());
        break;
    // An unknown mode leaves the map unchanged and *handle null.
    default:
        return false;
    }
    *handle = adopt(std::make_unique<MemoryStream>(buffer, mode != Read));
    return true;
}

QStringList RAMFileSystem::files() const
{
    QStringList names;
    for (const auto& [name, data] : m_files)
        names << name;
    return names;
}

QByteArray RAMFileSystem::fileData(const QString& path) const
{
    const std::optional<QString> key = normalizePath(path);
    if (!key)
        return {};
    const auto it = m_files.find(*key);
    // A missing file and an empty one look the same here; exists tells them apart.
    return it == m_files.end() ? QByteArray() : *it->second;
}

bool RAMFileSystem::setFileData(const QString& path, const QByteArray& data)
{
    const std::optional<QString> key = normalizePath(path);
    if (!key || key->isEmpty())
        return false;
    m_files[*key] = std::make_shared<QByteArray>(data);
    return true;
}

qint64 RAMFileSystem::totalSize() const
{
    // Counts content bytes only, not the names.
    qint64 total = 0;
    for (const auto& [name, data] : m_files)
        total += data->size();
    return total;
}

void RAMFileSystem::clear()
{
    m_files.clear();
}

} // namespace filesystem
