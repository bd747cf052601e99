#include "scorefile.h"

#include "filesystem/memorystream.h"
#include "kv/scoreio.h"

#include <QFile>

#include <exception>

namespace {

constexpr qint64 MaxScoreBytes = 256ll * 1024 * 1024;

} // namespace

std::unique_ptr<kv::Score> readScoreFile(const QString& path, QString* error)
{
    const auto failed = [error](const QString& reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    if (file.size() > MaxScoreBytes)
        return failed(QStringLiteral("the file is too large to be a score"));
    filesystem::MemoryStream stream(file.readAll(), false);
    kv::registerScoreImporters();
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
