#include "kv/nativeimporter.h"

#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/memorystream.h"
#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoreserializer.h"

namespace kv {

bool NativeImporter::canRead(filesystem::FileHandle& handle)
{
    handle.seek(0);
    const QByteArray head = handle.readBytes(3);
    handle.seek(0);
    return head == filesystem::ContainerFileSystem::Magic;
}

void NativeImporter::load(filesystem::FileHandle& handle, Score& score)
{
    if (handle.size() > filesystem::ContainerFileSystem::MaxContainerSize)
        KV_THROW("The score file is too large");
    handle.seek(0);
    QByteArray xml;
    try {
        filesystem::ContainerFileSystem container(&handle, true);
        filesystem::FileHandle* entry = nullptr;
        if (!container.open(ScoreEntry, &entry, filesystem::FileSystem::Read) || !entry)
            KV_THROW("The score file holds no score");
        xml = entry->readAll();
        container.close(entry);
    } catch (const filesystem::FileSystemException& e) {
        KV_THROW(std::string("The score file cannot be opened: ") + e.what());
    }
    ScoreSerializer::read(xml, score);
}

void Score::save(filesystem::FileHandle& handle) const
{
    const QByteArray xml = ScoreSerializer::write(*this);
    try {
        filesystem::ContainerFileSystem container(&handle, true, filesystem::FileSystem::Write);
        filesystem::FileHandle* entry = nullptr;
        if (!container.open(NativeImporter::ScoreEntry, &entry, filesystem::FileSystem::Write) ||
            !entry)
            KV_THROW("Cannot create the score entry of the container");
        entry->write(xml);
        container.close(entry);
        container.save();
    } catch (const filesystem::FileSystemException& e) {
        KV_THROW(std::string("Cannot write the score file: ") + e.what());
    }
}

} // namespace kv
