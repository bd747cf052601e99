/*
 * Saves a document as a container in two stages: writeEntries fills an open container entry by
 * entry, and save runs it on a container held in memory, then copies the finished bytes to disk.
 * The first failure ends the work, and fail turns it into a message and a false result.
 */
#include "document/nativecontainerwriter.h"

#include "document/miscentry.h"
#include "document/viewcontainerentries.h"
#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/memorystream.h"

#include <QSaveFile>

namespace {

bool fail(QString* error, const QString& message, const QString& name)
{
    // The result is false whether or not the caller wants the message, so callers can return this
    // call directly.
    if (error)
        *error = message.arg(name);
    return false;
}

} // namespace

bool NativeContainerWriter::writeEntries(filesystem::FileSystem& container, const Content& content,
                                         const QString& name, QString* error)
{
    filesystem::FileHandle* handle = nullptr;
    if (!container.open(QString::fromLatin1(ScorePath), &handle, filesystem::FileSystem::Write) ||
        !handle)
        return fail(error, QStringLiteral("Can't open bundle %1 to save the score"), name);
    // An empty writeScore counts as success.
    const bool scoreWritten = !content.writeScore || content.writeScore(*handle);
    // Closed before the result is tested, so a failed write does not leave the handle open.
    container.close(handle);
    if (!scoreWritten)
        return fail(error, QStringLiteral("Can't open bundle %1 to save the score"), name);

    handle = nullptr;
    if (!container.open(QString::fromLatin1(MiscEntry::Path), &handle,
                        filesystem::FileSystem::Write) ||
        !handle)
        return fail(error, QStringLiteral("Can't open bundle %1 to save misc info"), name);
    const bool miscWritten = MiscEntry::write(*handle, content.preferredTrackCount);
    container.close(handle);
    if (!miscWritten)
        return fail(error, QStringLiteral("Can't open bundle %1 to save misc info"), name);

    for (const View& view : content.views) {
        // A view without a stylesheet fails the save, while null parts or layout are passed on.
        if (!view.stylesheet ||
            !ViewContainerEntries::write(container, *view.stylesheet, view.parts, view.layout))
            return fail(error, QStringLiteral("Can't write the view settings of %1"), name);
    }
    return true;
}

bool NativeContainerWriter::save(const QString& path, const Content& content, QString* error)
{
    // Declared outside the try block because the container works on its address and its bytes are
    // needed after the container is gone.
    filesystem::MemoryStream stream;
    try {
        filesystem::ContainerFileSystem container(&stream, true, filesystem::FileSystem::Write);
        if (!writeEntries(container, content, path, error))
            return false;
        container.save();
    } catch (const filesystem::FileSystemException&) {
        return fail(error, QStringLiteral("Can't access the bundle %1 to save the document"), path);
    }

    // QSaveFile gathers the bytes in a temporary file that replaces path only in commit; without a
    // commit it is discarded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(stream.data()) != stream.data().size() ||
        !file.commit())
        return fail(error, QStringLiteral("Can't access the bundle %1 to save the document"), path);
    return true;
}
