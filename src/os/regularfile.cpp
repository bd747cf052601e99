/*
 * Reads whole files of limited size and refuses other kinds of entry. Ordinary paths are opened
 * first, and type and size are then checked on the descriptor, which closes itself on return.
 * Failures pass through fail, which gives an empty optional, while an empty file gives an empty
 * QByteArray. isRegularFile answers only for the moment it is asked, so readRegularFile does not
 * rely on it.
 */
#include "os/regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isResourcePath(const QString& path)
{
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"));
}

std::optional<QByteArray> fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

QString tooLarge(qint64 maxBytes)
{
    return QStringLiteral("the file is larger than %1 bytes").arg(maxBytes);
}

// Closes the descriptor on every way out.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        // A failed open leaves a negative value, which must not be closed.
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool isRegularFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (isResourcePath(path))
        return QFileInfo(path).isFile();
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    if (isResourcePath(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, file.errorString());
        if (file.size() > maxBytes)
            return fail(error, tooLarge(maxBytes));
        return file.read(maxBytes);
    }
    // Opened without waiting (a pipe without writer would block the open itself), then checked
    // on the descriptor: the path cannot be swapped between the check and the read.
    Descriptor file{
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0)
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return fail(error, QStringLiteral("not a regular file"));
    if (st.st_size > maxBytes)
        return fail(error, tooLarge(maxBytes));
    // One byte more than the size announced tells a file that grew while read.
    const qint64 wanted = std::min<qint64>(qint64(st.st_size), maxBytes) + 1;
    QByteArray bytes(wanted, Qt::Uninitialized);
    qint64 got = 0;
    // One read may give fewer bytes than asked, so it repeats until the buffer is full or the file
    // ends.
    while (got < wanted) {
        const ssize_t n = ::read(file.fd, bytes.data() + got, std::size_t(wanted - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes)
        return fail(error, tooLarge(maxBytes));
    // A file that shrank leaves uninitialised bytes at the end of the buffer, which are cut off
    // here.
    bytes.truncate(got);
    return bytes;
}
