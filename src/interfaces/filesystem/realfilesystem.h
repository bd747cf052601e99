#pragma once

#include "filesystem/filesystem.h"

namespace filesystem {

// The files below one folder of the disk. The folder is made absolute at construction; paths
// never leave it (".." segments are refused). Writing creates missing parent folders.
class RealFileSystem : public FileSystem
{
public:
    explicit RealFileSystem(const QString& folder);

    const QString& folder() const { return m_root; }

    // True for files and folders.
    bool exists(const QString& path) const override;
    // Removes a file (not a folder).
    bool remove(const QString& path) override;
    bool open(const QString& path, FileHandle** handle, int mode = Read) override;

private:
    QString absolute(const QString& path, bool* ok) const;

    QString m_root;
};

} // namespace filesystem
