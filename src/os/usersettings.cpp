#include "os/usersettings.h"

#include "os/regularfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/limits.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

const QString OrganisationName = QStringLiteral("Velmora Music");
const QString ApplicationName = QStringLiteral("Plenora Player");

QSettings userSettings()
{
    return QSettings(QSettings::UserScope, OrganisationName, ApplicationName);
}

bool boolSetting(const QSettings& settings, const QString& key, bool fallback)
{
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() == 0 || value.toLongLong() == 1 ? value.toLongLong() == 1
                                                                  : fallback;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            text == QLatin1String("1"))
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
            text == QLatin1String("0"))
            return false;
        return fallback;
    }
    default:
        return fallback;
    }
}

int intSetting(const QSettings& settings, const QString& key, int fallback, int min, int max)
{
    const QVariant value = settings.value(key);
    if (!value.isValid() || value.typeId() == QMetaType::Bool)
        return fallback;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < min || number > max)
        return fallback;
    return int(number);
}

double realSetting(const QSettings& settings, const QString& key, double fallback, double min,
                   double max)
{
    const QVariant value = settings.value(key);
    if (!value.isValid() || value.typeId() == QMetaType::Bool)
        return fallback;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < min || number > max)
        return fallback;
    return number;
}

QPoint pointSetting(const QSettings& settings, const QString& key, const QPoint& fallback)
{
    const QVariant value = settings.value(key);
    return value.typeId() == QMetaType::QPoint ? value.toPoint() : fallback;
}

bool isPlainLanguageTag(const QString& tag)
{
    if (tag == QLatin1String("C"))
        return true;
    const auto isLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const qsizetype size = tag.size();
    qsizetype i = 0;
    while (i < size && isLetter(tag.at(i)))
        ++i;
    if (i < 2 || i > 3)
        return false;
    int parts = 0;
    while (i < size) {
        if (tag.at(i) != QLatin1Char('_') && tag.at(i) != QLatin1Char('-'))
            return false;
        const qsizetype start = ++i;
        while (i < size && (isLetter(tag.at(i)) || isDigit(tag.at(i))))
            ++i;
        if (i - start < 1 || i - start > 8 || ++parts > 4)
            return false;
    }
    return true;
}

namespace {

// A stored value as text, whatever its type: a list's items joined by ", ", another value that
// is no text as Qt shows it ("QPoint(1,2)").
QString settingText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    if (value.canConvert<QString>())
        return value.toString();
    QString text;
    {
        QDebug out(&text);
        out.noquote().nospace();
        if (!value.metaType().debugStream(out, value.constData()))
            out << value.typeName();
    }
    return text;
}

} // namespace

QString storedUserLanguage(const QString& fallback)
{
    const QString chosen = isPlainLanguageTag(fallback) ? fallback : QStringLiteral("C");
    QSettings settings = userSettings();
    const QVariant stored = settings.value(QStringLiteral("lang"));
    if (!stored.isValid())
        return chosen;
    const QString lang = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    if (isPlainLanguageTag(lang))
        return lang;
    // Printed with its unprintable characters escaped: the value is not to be trusted.
    std::fprintf(stderr,
                 "The language \"%s\" in the settings is not a language tag; using \"%s\".\n",
                 settingText(stored).left(64).toUtf8().toPercentEncoding(" ,;=-_.()").constData(),
                 chosen.toUtf8().constData());
    settings.remove(QStringLiteral("lang"));
    return chosen;
}

QString userSettingsFile()
{
    // Where the platform's settings keep an organisation's application store (Unix: the
    // configuration folder, a folder per organisation, a ".conf" file per application). The
    // store itself is not opened: opening it reads it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + OrganisationName + QLatin1Char('/') + ApplicationName +
           QStringLiteral(".conf");
}

QString setAsideDamagedUserSettings()
{
    const QString file = userSettingsFile();
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (isRegularFile(file) && info.size() <= MaxUserSettingsFileSize)
        return {};
    const QString aside = file + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(file, aside))
        return {};
    return aside;
}

QString userSettingsLockFile()
{
    return userSettingsFile() + QStringLiteral(".lock");
}

namespace {

using FileStatus = struct stat;

// Milliseconds since the last change of the file `st` describes; negative for one from the
// future.
qint64 ageMs(const FileStatus& st)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec - st.st_mtim.tv_sec) * 1000 +
           (qint64(now.tv_nsec) - qint64(st.st_mtim.tv_nsec)) / 1000000;
}

bool isEmptyFile(const FileStatus& st)
{
    return S_ISREG(st.st_mode) && st.st_size == 0;
}

// Moves whatever is at `path` (the entry itself, not what a link names) to "<path>.damaged", or
// to a name with the time added when a folder is already there. Answers the new path, or "" and
// the reason.
QString moveAside(const QString& path, QString* error)
{
    const QByteArray from = QFile::encodeName(path);
    QString aside = path + QStringLiteral(".damaged");
    FileStatus st{};
    if (::lstat(QFile::encodeName(aside).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            aside += QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss-zzz"));
        else
            ::unlink(QFile::encodeName(aside).constData());
    }
    if (::rename(from.constData(), QFile::encodeName(aside).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    return aside;
}

// Whether process `pid` of this machine runs, as the program `application` names it in a lock
// (the executable's file name, or any name when it cannot be learnt). A zombie runs no more, and
// an id taken by another program is no writer of the store.
bool lockOwnerRuns(qint64 pid, const QString& application)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    QFile stat(QFile::decodeName(proc + "/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.read(4096);
        const qsizetype end = text.lastIndexOf(')');
        if (end >= 0 && text.mid(end + 2, 1) == "Z")
            return false;
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlink((proc + "/exe").constData(), target, sizeof target - 1);
    if (n <= 0 || application.isEmpty())
        return true;
    QByteArray exe(target, int(n));
    static const QByteArray deleted = " (deleted)";
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    const QString exeName = QFile::decodeName(exe.mid(exe.lastIndexOf('/') + 1));
    // Qt's lock names the application by its application name, which may differ from the
    // executable's: both stand for the program.
    return exeName == QFileInfo(application).fileName() ||
           application == QCoreApplication::applicationName();
}

} // namespace

UserSettingsLockCheck removeStaleUserSettingsLock()
{
    UserSettingsLockCheck check;
    const QString path = userSettingsLockFile();
    const QByteArray name = QFile::encodeName(path);
    // Looked at before anything opens it: opening a pipe waits for a writer, and a device or a
    // huge file would be read for ever.
    FileStatus st{};
    if (::lstat(name.constData(), &st) != 0)
        return check;
    if (!S_ISREG(st.st_mode) || st.st_size > MaxUserSettingsLockSize) {
        check.setAside = moveAside(path, &check.setAsideError);
        return check;
    }
    // Its maker names itself just after making it: until the lock is old, an empty one may be a
    // write under way.
    if (isEmptyFile(st) && std::abs(ageMs(st)) < StaleUserSettingsLockMs) {
        check.youngEmptyLockMs = int(StaleUserSettingsLockMs - std::max<qint64>(ageMs(st), 0));
        return check;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return check;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    FileStatus held{};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_ino != st.st_ino ||
        held.st_dev != st.st_dev)
        return check;
    // A writer holds the native lock of its lock file for as long as it writes: the lock is
    // alive, whatever its age. Held here, it also keeps other removers off until it is decided.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return check;
    char content[MaxUserSettingsLockSize + 1];
    const ssize_t size = ::pread(fd, content, sizeof content - 1, 0);
    const QList<QByteArray> lines = QByteArray(content, size > 0 ? int(size) : 0).split('\n');
    bool named = false;
    const qint64 pid = lines.value(0).toLongLong(&named);
    named = named && pid > 0;
    const QString application = QString::fromUtf8(lines.value(1));
    const QString host = QString::fromUtf8(lines.value(2));
    const qint64 age = ageMs(held);
    bool stale = false;
    if (!named) {
        // Its maker died before naming itself; empty ones were looked at above.
        stale = std::abs(age) >= StaleUserSettingsLockMs;
    } else if (host.isEmpty() || host == QSysInfo::machineHostName()) {
        // A process of this machine: the lock is left only while that process lives. This
        // process's own id is a run before it with the same id, as no write holds it now.
        stale = pid == QCoreApplication::applicationPid() || !lockOwnerRuns(pid, application);
    } else {
        // Another machine's process cannot be asked: its lock is old once no write takes that
        // long.
        stale = std::abs(age) > StaleUserSettingsLockMs;
    }
    if (!stale)
        return check;
    // Only the file looked at: a writer may have made a new lock meanwhile.
    FileStatus now{};
    if (::lstat(name.constData(), &now) != 0 || now.st_ino != held.st_ino ||
        now.st_dev != held.st_dev)
        return check;
    check.removed = ::unlink(name.constData()) == 0;
    return check;
}

void removeEmptyUserSettingsLockOnceOld()
{
    // Plain system calls only: the thread may still run while the program's statics go.
    const std::string path = QFile::encodeName(userSettingsLockFile()).toStdString();
    static std::jthread watcher;
    watcher = std::jthread([path](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock hold(mutex);
        for (;;) {
            FileStatus st{};
            if (::lstat(path.c_str(), &st) != 0 || !isEmptyFile(st))
                return;
            const qint64 age = ageMs(st);
            if (std::abs(age) >= StaleUserSettingsLockMs) {
                ::unlink(path.c_str());
                return;
            }
            // A lock from the future is looked at again when it would have been that old.
            const qint64 wait = StaleUserSettingsLockMs - std::max<qint64>(age, 0) + 50;
            wake.wait_for(hold, stop, std::chrono::milliseconds(wait), [] { return false; });
            if (stop.stop_requested())
                return;
        }
    });
}
