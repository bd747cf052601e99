/*
 * Carries a score between a container file and memory. Loading checks the container's size, opens
 * the container, takes the one score entry out of it and hands its XML to ScoreSerializer; saving
 * makes the XML first and stores it under the same entry name. File system exceptions are turned
 * into KV_THROW errors whose message says whether opening or writing failed.
 */
#include "kv/nativeimporter.h"

#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/memorystream.h"
#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoreserializer.h"

namespace kv {

// Compares the first three bytes with the container's magic. The handle is rewound before the
// read, so an earlier position does not matter, and again after it, so the next reader starts at
// byte 0.
bool NativeImporter::canRead(filesystem::FileHandle& handle)
{
    handle.seek(0);
    const QByteArray head = handle.readBytes(3);
    handle.seek(0);
    return head == filesystem::ContainerFileSystem::Magic;
}

namespace {

// Reads the score entry; throws FileSystemException when the container's bytes are damaged.
QByteArray scoreEntry(filesystem::ContainerFileSystem& container)
{
    // The size is tested before the entry is opened, so an oversized entry is refused before
    // readAll brings it into memory. The shift by 20 turns the limit from bytes into megabytes for
    // the message.
    if (container.entrySize(NativeImporter::ScoreEntry) > NativeImporter::MaxScoreEntrySize)
        KV_THROW("The score is larger than " +
                 std::to_string(NativeImporter::MaxScoreEntrySize >> 20) + " MB");
    filesystem::FileHandle* entry = nullptr;
    if (!container.open(NativeImporter::ScoreEntry, &entry, filesystem::FileSystem::Read) || !entry)
        KV_THROW("The score file holds no score");
    const QByteArray xml = entry->readAll();
    container.close(entry);
    return xml;
}

void readContainer(filesystem::ContainerFileSystem& container, Score& score)
{
    QByteArray xml;
    try {
        // Parsing stays outside this try, so the serializer's own messages are not reworded.
        xml = scoreEntry(container);
    } catch (const filesystem::FileSystemException& e) {
        KV_THROW(std::string("The score file cannot be opened: ") + e.what());
    }
    ScoreSerializer::read(xml, score);
}

} // namespace

void NativeImporter::load(filesystem::FileHandle& handle, Score& score)
{
    if (handle.size() > filesystem::ContainerFileSystem::MaxContainerSize)
        KV_THROW("The score file is too large");
    handle.seek(0);
    try {
        // The container is built inside the try so that damage found while opening it gets the
        // same message as damage found later.
        filesystem::ContainerFileSystem container(&handle, true);
        readContainer(container, score);
    } catch (const filesystem::FileSystemException& e) {
        KV_THROW(std::string("The score file cannot be opened: ") + e.what());
    }
}

void Score::load(filesystem::ContainerFileSystem& container)
{
    loadWith([&] { readContainer(container, *this); });
}

void Score::save(filesystem::FileHandle& handle) const
{
    // Serializing comes before the handle is touched: if it throws, nothing has been written yet.
    const QByteArray xml = ScoreSerializer::write(*this);
    try {
        filesystem::ContainerFileSystem container(&handle, true, filesystem::FileSystem::Write);
        filesystem::FileHandle* entry = nullptr;
        if (!container.open(NativeImporter::ScoreEntry, &entry, filesystem::FileSystem::Write) ||
            !entry)
            KV_THROW("Cannot create the score entry of the container");
        entry->write(xml);
        container.close(entry);
        // Saving comes last, once the entry is filled and closed.
        container.save();
    } catch (const filesystem::FileSystemException& e) {
        KV_THROW(std::string("Cannot write the score file: ") + e.what());
    }
}

} // namespace kv
