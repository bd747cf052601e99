#pragma once

#include "filesystem/filesystem.h"

#include <map>
#include <memory>
#include <vector>

namespace filesystem {

// Several file systems seen as one. Each is mounted under a mount point ("" is the root; "Fonts"
// makes "Fonts/a.svg" the mounted system's "a.svg"). A path is looked up in every mount that
// covers it, higher priority first and, at equal priority, in registration order; the first
// mount that has the file answers. A new file is written to the first mount that takes it.
class FileSystemUnion : public FileSystem
{
public:
    FileSystemUnion();
    ~FileSystemUnion() override;

    // The union does not own fileSystem, which must outlive it. False for a null file system.
    bool registerFilesystem(FileSystem* fileSystem, const QString& mountPoint, int priority);
    // The same, and the union owns the file system.
    bool registerFilesystem(std::unique_ptr<FileSystem> fileSystem, const QString& mountPoint,
                            int priority);

    bool exists(const QString& path) const override;
    // Removes the file from the first mount that has it.
    bool remove(const QString& path) override;
    bool open(const QString& path, FileHandle** handle, int mode = Read) override;
    void close(FileHandle* handle) override;

private:
    struct Mount
    {
        FileSystem* fileSystem;
        QString point;
        int priority;
    };
    struct Candidate
    {
        FileSystem* fileSystem;
        QString path;
    };
    std::vector<Candidate> candidates(const QString& path) const;

    std::vector<Mount> m_mounts; // kept in lookup order
    std::vector<std::unique_ptr<FileSystem>> m_owned;
    std::map<FileHandle*, FileSystem*> m_openedBy;
};

} // namespace filesystem
