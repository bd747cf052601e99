#pragma once

#include "filesystem/filesystem.h"

#include <QByteArray>
#include <QStringList>
#include <map>
#include <memory>

namespace filesystem {

// Files kept in memory. Open handles share the file's bytes, so a write is visible to every
// handle at once; removing a file leaves its open handles working on the old bytes.
class RAMFileSystem : public FileSystem
{
public:
    bool exists(const QString& path) const override;
    bool remove(const QString& path) override;
    bool open(const QString& path, FileHandle** handle, int mode = Read) override;

    // The stored paths, in their normalised form ("a/b.txt"), sorted.
    QStringList files() const;
    // The bytes of a file (empty when it does not exist).
    QByteArray fileData(const QString& path) const;
    // Creates or replaces a file; false for a path that names nothing.
    bool setFileData(const QString& path, const QByteArray& data);
    // Sum of the sizes of all files.
    qint64 totalSize() const;
    void clear();

private:
    std::map<QString, std::shared_ptr<QByteArray>> m_files;
};

} // namespace filesystem
