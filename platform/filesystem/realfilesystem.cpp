/*
 * Maps paths onto a folder on disk: absolute normalizes a path and appends it to m_root, and
 * exists, remove and open work on the result. A path that normalizePath refuses makes all three
 * fail before they touch the disk.
 */
#include "filesystem/realfilesystem.h"

#include "filesystem/pathnames.h"
#include "filesystem/realfilehandle.h"

#include <QDir>
#include <QFileInfo>

namespace filesystem {

// Made absolute once, so a later change of working directory does not move the root.
RealFileSystem::RealFileSystem(const QString& folder)
    : m_root(QDir::cleanPath(QDir(folder).absolutePath()))
{
}

QString RealFileSystem::absolute(const QString& path, bool* ok) const
{
    const std::optional<QString> relative = normalizePath(path);
    *ok = relative.has_value();
    if (!*ok)
        return {};
    // With the root "/data", "a\b" gives "/data/a/b" and "" gives "/data".
    return relative->isEmpty() ? m_root : m_root + QLatin1Char('/') + *relative;
}

bool RealFileSystem::exists(const QString& path) const
{
    bool ok = false;
    const QString file = absolute(path, &ok);
    return ok && QFileInfo::exists(file);
}

bool RealFileSystem::remove(const QString& path)
{
    bool ok = false;
    const QString file = absolute(path, &ok);
    // The isFile test keeps folders, the root included, from being removed.
    return ok && QFileInfo(file).isFile() && QFile::remove(file);
}

bool RealFileSystem::open(const QString& path, FileHandle** handle, int mode)
{
    if (!handle)
        return false;
    *handle = nullptr;
    bool ok = false;
    const QString file = absolute(path, &ok);
    if (!ok || QFileInfo(file).isDir())
        return false;

    QIODevice::OpenMode flags;
    switch (mode) {
    case Read:
        flags = QIODevice::ReadOnly;
        break;
    case Write:
        flags = QIODevice::WriteOnly | QIODevice::Truncate;
        break;
    case ReadWrite:
        flags = QIODevice::ReadWrite;
        break;
    default:
        return false;
    }
    // QFile creates a missing file but not its folders.
    if (mode != Read && !QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    auto qfile = std::make_unique<QFile>(file);
    if (!qfile->open(flags))
        return false;
    *handle = adopt(std::make_unique<RealFileHandle>(std::move(qfile)));
    return true;
}

} // namespace filesystem
