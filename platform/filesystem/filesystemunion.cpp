/*
 * Combines several mounted file systems into one, kept in m_mounts from highest to lowest
 * priority. Each operation turns its path into candidates, meaning a file system plus the path
 * inside it, and tries them in that order. m_openedBy records which file system made each open
 * handle, so that close() and the destructor can return it there.
 */
#include "filesystem/filesystemunion.h"

#include "filesystem/filehandle.h"
#include "filesystem/pathnames.h"

#include <algorithm>

namespace filesystem {

FileSystemUnion::FileSystemUnion() = default;

// File systems registered by plain pointer must therefore outlive the union while their handles
// are open; owned ones still exist here, as members are destroyed after this body.
FileSystemUnion::~FileSystemUnion()
{
    // Hand every handle still open back to the file system that made it.
    for (const auto& [handle, owner] : m_openedBy)
        owner->close(handle);
}

bool FileSystemUnion::registerFilesystem(FileSystem* fileSystem, const QString& mountPoint,
                                         int priority)
{
    const std::optional<QString> point = normalizePath(mountPoint);
    // Mounting the union in itself would make lookups recurse without end.
    if (!fileSystem || fileSystem == this || !point)
        return false;
    // Stable: a new mount goes after every mount of the same or a higher priority.
    const auto at = std::find_if(m_mounts.begin(), m_mounts.end(),
                                 [priority](const Mount& m) { return m.priority < priority; });
    // With priorities 10, 5, 5 in the list, a new 7 goes after the 10 and a new 5 goes last.
    m_mounts.insert(at, Mount{fileSystem, *point, priority});
    return true;
}

bool FileSystemUnion::registerFilesystem(std::unique_ptr<FileSystem> fileSystem,
                                         const QString& mountPoint, int priority)
{
    // A refused file system is destroyed with the parameter.
    if (!registerFilesystem(fileSystem.get(), mountPoint, priority))
        return false;
    m_owned.push_back(std::move(fileSystem));
    return true;
}

std::vector<FileSystemUnion::Candidate> FileSystemUnion::candidates(const QString& path) const
{
    std::vector<Candidate> found;
    const std::optional<QString> normal = normalizePath(path);
    if (!normal)
        return found;
    // For a mount at "data", "data/a.txt" becomes "a.txt", while "database/a.txt" does not match
    // because the slash is part of the comparison.
    for (const Mount& mount : m_mounts) {
        if (mount.point.isEmpty())
            found.push_back({mount.fileSystem, *normal});
        else if (*normal == mount.point)
            found.push_back({mount.fileSystem, QString()});
        else if (normal->startsWith(mount.point + QLatin1Char('/')))
            found.push_back({mount.fileSystem, normal->mid(mount.point.size() + 1)});
    }
    return found;
}

bool FileSystemUnion::exists(const QString& path) const
{
    for (const Candidate& c : candidates(path)) {
        if (c.fileSystem->exists(c.path))
            return true;
    }
    return false;
}

bool FileSystemUnion::remove(const QString& path)
{
    // Only the first holder is asked, so a file of the same name in a later mount becomes visible
    // after the removal.
    for (const Candidate& c : candidates(path)) {
        if (c.fileSystem->exists(c.path))
            return c.fileSystem->remove(c.path);
    }
    return false;
}

bool FileSystemUnion::open(const QString& path, FileHandle** handle, int mode)
{
    if (!handle)
        return false;
    *handle = nullptr;
    const std::vector<Candidate> all = candidates(path);
    // The mount that has the file first; for a new file, the first mount that accepts it.
    auto tryOpen = [&](const Candidate& c) {
        if (!c.fileSystem->open(c.path, handle, mode))
            return false;
        m_openedBy[*handle] = c.fileSystem;
        return true;
    };
    for (const Candidate& c : all) {
        // The first holder decides alone: if it refuses, no later mount is tried, and no second
        // copy is created elsewhere.
        if (c.fileSystem->exists(c.path))
            return tryOpen(c);
    }
    if (mode == Read)
        return false;
    return std::any_of(all.begin(), all.end(), tryOpen);
}

void FileSystemUnion::close(FileHandle* handle)
{
    const auto it = m_openedBy.find(handle);
    if (it == m_openedBy.end())
        return;
    FileSystem* owner = it->second;
    // Erased before the owner closes the handle, so the map keeps no pointer to a destroyed one.
    m_openedBy.erase(it);
    owner->close(handle);
}

} // namespace filesystem
