/*
 * Makes and checks folders that belong to the current user alone, inspecting them with lstat so
 * that a symbolic link is refused rather than followed. makePrivateFolder creates, inspects and,
 * where needed, tightens one folder; the two functions after it choose a path and pass it through.
 * The runtime choice falls back to the temporary root, whose own refusal gives an empty path, so
 * callers must test for that.
 */
#include "os/privatefolders.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// True when `path` is a real folder of ours with no group or other permission bits.
bool isPrivate(const QByteArray& path, QString* error)
{
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) != 0) {
        setError(error, QStringLiteral("cannot inspect %1: %2")
                            .arg(QFile::decodeName(path), QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        setError(error, QStringLiteral("%1 is not a folder").arg(QFile::decodeName(path)));
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        setError(error, QStringLiteral("%1 belongs to another user").arg(QFile::decodeName(path)));
        return false;
    }
    // A mode that is too open is the one refusal that leaves the error unset, which tells
    // makePrivateFolder that chmod can still help. Mode 0750 leaves 050 here and fails.
    return (st.st_mode & 077) == 0;
}

} // namespace

bool makePrivateFolder(const QString& path, QString* error)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        setError(error, QStringLiteral("a private folder needs an absolute path"));
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is no failure yet: the checks below decide whether it will do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, QStringLiteral("cannot create %1: %2")
                            .arg(path, QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    QString reason;
    if (isPrivate(native, &reason))
        return true;
    if (!reason.isEmpty()) {
        setError(error, reason);
        return false;
    }
    // Ours, but open to others: close it. The folder is re-checked without following links.
    if (::chmod(native.constData(), 0700) != 0 || !isPrivate(native, error)) {
        setError(error, QStringLiteral("cannot restrict %1 to its owner").arg(path));
        return false;
    }
    return true;
}

QString privateTempRoot()
{
    // The user id keeps accounts that share one temporary folder apart.
    const QString root =
        QDir::tempPath() +
        QStringLiteral("/plenora-player-%1").arg(static_cast<qulonglong>(::geteuid()));
    QString error;
    if (!makePrivateFolder(root, &error)) {
        qWarning("Private temporary folder refused: %s", qPrintable(error));
        return {};
    }
    return root;
}

QString privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        QString error;
        // The runtime folder itself is only inspected, never tightened.
        if (isPrivate(QFile::encodeName(runtime), &error)) {
            const QString folder = runtime + QStringLiteral("/plenora-player");
            if (makePrivateFolder(folder, &error))
                return folder;
        }
        qWarning(
            "XDG_RUNTIME_DIR not used: %s",
            qPrintable(error.isEmpty() ? runtime + QStringLiteral(" is open to others") : error));
    }
    return privateTempRoot();
}
