#pragma once

#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/memorystream.h"
#include "kv/score.h"

#include <QByteArray>

#include <functional>

namespace testsupport {

// The score as a native container with a "misc.xml" entry holding `misc` (none when null), then
// whatever `extra` writes into the container.
inline QByteArray nativeContainer(const kv::Score& score, const char* misc = "<MISC/>",
                                  const std::function<void(filesystem::FileSystem&)>& extra = {})
{
    filesystem::MemoryStream stream;
    score.save(stream);
    stream.seek(0);
    filesystem::ContainerFileSystem files(&stream, true, filesystem::FileSystem::ReadWrite);
    filesystem::FileHandle* handle = nullptr;
    if (misc && files.open("/misc.xml", &handle, filesystem::FileSystem::Write) && handle) {
        handle->write(QByteArray(misc));
        files.close(handle);
    }
    if (extra)
        extra(files);
    files.save();
    return stream.data();
}

} // namespace testsupport
