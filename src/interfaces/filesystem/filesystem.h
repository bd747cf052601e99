#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace filesystem {

class FileHandle;

// A tree of named files. Paths use "/" as separator; a leading "/" is optional, so "/misc.xml"
// and "misc.xml" name the same file. A path with a ".." segment never names anything.
class FileSystem
{
public:
    enum OpenMode
    {
        Read = 0,      // an existing file, read only
        Write = 1,     // created, or emptied when it exists
        ReadWrite = 2, // created when missing, content kept, position at the start
    };

    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem();

    virtual bool exists(const QString& path) const = 0;
    virtual bool remove(const QString& path) = 0;
    // On success *handle is an open handle that this file system owns until close(); on failure
    // *handle is null. An unknown mode fails.
    virtual bool open(const QString& path, FileHandle** handle, int mode = Read) = 0;
    // Closes and deletes a handle opened here; null or foreign handles are ignored.
    virtual void close(FileHandle* handle);

protected:
    // Bookkeeping of the handles this file system handed out.
    FileHandle* adopt(std::unique_ptr<FileHandle> handle);
    std::unique_ptr<FileHandle> release(FileHandle* handle);
    bool owns(const FileHandle* handle) const;

private:
    std::vector<std::unique_ptr<FileHandle>> m_handles;
};

} // namespace filesystem
