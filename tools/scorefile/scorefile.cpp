#include "scorefile.h"

#include "document/miscentry.h"
#include "filesystem/containerfilesystem.h"
#include "filesystem/filesystemexception.h"
#include "filesystem/memorystream.h"
#include "kv/nativeimporter.h"
#include "kv/scoreio.h"
#include "os/regularfile.h"

#include <exception>

namespace {

constexpr qint64 MaxScoreBytes = 256ll * 1024 * 1024;

// The player refuses a native container whose "misc.xml" entry it cannot read, with the same
// words: the tools read the same files the same way.
bool hasReadableMiscEntry(filesystem::MemoryStream& stream)
{
    try {
        const filesystem::ContainerFileSystem container(&stream, true);
        const qint64 size = container.entrySize(QString::fromLatin1(MiscEntry::Path));
        return size >= 0 && size <= MiscEntry::MaxSize;
    } catch (const filesystem::FileSystemException&) {
        return true; // a damaged container: the score reader says what is wrong with it
    }
}

} // namespace

std::unique_ptr<kv::Score> readScoreFile(const QString& path, QString* error)
{
    const auto failed = [error](const QString& reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    QString reason;
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxScoreBytes, &reason);
    if (!bytes)
        return failed(reason);
    filesystem::MemoryStream stream(*bytes, false);
    kv::registerScoreImporters();
    if (kv::NativeImporter().canRead(stream) && !hasReadableMiscEntry(stream))
        return failed(QStringLiteral("Cannot read KVX file content"));
    stream.seek(0);
    auto score = std::make_unique<kv::Score>();
    try {
        score->setNotificationsBlocked(true);
        score->load(stream);
        score->setNotificationsBlocked(false);
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    return score;
}
