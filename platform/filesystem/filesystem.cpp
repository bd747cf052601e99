/*
 * Owns the handles a file system has given out, identifying each by its raw pointer. adopt()
 * stores a handle and returns the pointer, release() passes ownership back, and close() destroys
 * the handle by dropping what release() returns.
 */
#include "filesystem/filesystem.h"

#include "filesystem/filehandle.h"

#include <algorithm>

namespace filesystem {

FileSystem::~FileSystem() = default;

void FileSystem::close(FileHandle* handle)
{
    release(handle);
}

FileHandle* FileSystem::adopt(std::unique_ptr<FileHandle> handle)
{
    FileHandle* raw = handle.get();
    if (raw)
        m_handles.push_back(std::move(handle));
    return raw;
}

std::unique_ptr<FileHandle> FileSystem::release(FileHandle* handle)
{
    const auto it = std::find_if(m_handles.begin(), m_handles.end(),
                                 [handle](const auto& h) { return h.get() == handle; });
    // A null or unknown handle yields null, so close() ignores it.
    if (!handle || it == m_handles.end())
        return nullptr;
    std::unique_ptr<FileHandle> owned = std::move(*it);
    m_handles.erase(it);
    return owned;
}

bool FileSystem::owns(const FileHandle* handle) const
{
    return handle && std::any_of(m_handles.begin(), m_handles.end(),
                                 [handle](const auto& h) { return h.get() == handle; });
}

} // namespace filesystem
