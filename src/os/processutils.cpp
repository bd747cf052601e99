#include "os/processutils.h"

#include "os/privatefolders.h"
#include "os/usersettings.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Length of the kernel's command name without its terminating zero.
constexpr int CommandNameLength = 15;

QByteArray readSmallFile(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

// The executable file name of process `pid`, or the empty text when it cannot be learnt.
QByteArray executableName(const QByteArray& pid, int wantedLength)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/" + pid + "/exe";
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    if (n > 0) {
        QByteArray path(target, int(n));
        // An executable replaced on disk while it runs keeps its old name with this mark.
        static const QByteArray deleted = " (deleted)";
        if (path.endsWith(deleted))
            path.chop(deleted.size());
        return path.mid(path.lastIndexOf('/') + 1);
    }
    // No access to the link (a process of another user): the command name is truncated by
    // the kernel, so it can only stand for names that fit in it.
    if (wantedLength > CommandNameLength)
        return {};
    // A zombie has no executable link either, and runs nothing any more.
    const QByteArray stat = readSmallFile("/proc/" + pid + "/stat");
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0 || stat.mid(end + 2, 1) == "Z")
        return {};
    return readSmallFile("/proc/" + pid + "/comm").trimmed();
}

void removeTree(int parentFd, const char* name);

// Removes the entries of the open folder `fd` (consumed).
void removeEntries(int fd)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.append(QByteArray(entry->d_name));
    }
    for (const QByteArray& entryName : names)
        removeTree(::dirfd(dir), entryName.constData());
    ::closedir(dir);
}

void removeTree(int parentFd, const char* name)
{
    struct stat st
    {
    };
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISLNK(st.st_mode) || S_ISREG(st.st_mode)) {
        ::unlinkat(parentFd, name, 0);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    removeEntries(fd);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

} // namespace

bool isProcessRunning(const QString& exeName)
{
    const QByteArray wanted = QFile::encodeName(exeName);
    if (wanted.isEmpty() || wanted.contains('/'))
        return false;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(proc)) {
        const QByteArray pid(entry->d_name);
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        if (executableName(pid, int(wanted.size())) == wanted) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

QString updaterTempPath()
{
    const QString root = privateTempRoot();
    if (root.isEmpty())
        return {};
    const QString path = root + QLatin1Char('/') + OrganisationName + QLatin1Char('/') +
                         ApplicationName + QStringLiteral("/Updater");
    QDir().mkpath(path);
    return path;
}

void removeDirectoryRecursively(const QString& path)
{
    if (path.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0)
        return;
    // A file given in place of a folder is left alone; a link is removed, never followed.
    if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))
        removeTree(AT_FDCWD, native.constData());
}
