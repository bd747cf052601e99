#include "os/deferredusersettings.h"

#include "os/privatefolders.h"
#include "os/regularfile.h"
#include "os/usersettings.h"

#include <QCoreApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char CopyPrefix[] = "plenora-settings-";
// Qt's own store at the root of the settings: its file dialog keeps its state there.
constexpr char QtStoreName[] = "QtProject.conf";

QString settingsRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QVariantMap keysOf(const QString& file)
{
    QVariantMap keys;
    const QSettings settings(file, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        keys.insert(key, settings.value(key));
    return keys;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes `folder` and the folders above it that are missing; answers why it could not, or "".
QString makeFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return {};
    const QString parent = info.path();
    if (parent != folder) {
        const QString failure = makeFolder(parent);
        if (!failure.isEmpty())
            return failure;
    }
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
        return {};
    const int error = errno;
    if (error == EEXIST && QFileInfo(folder).isDir())
        return {};
    return error == EEXIST ? QStringLiteral("\"%1\" is no folder").arg(folder) : systemError(error);
}

// Why no file can be made and written in `folder`, in the system's words; "" when one can.
QString whyNoFileFits(const QString& folder)
{
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/.plenora-probe-XXXXXX"));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return systemError(errno);
    constexpr char line[] = "probe\n";
    errno = 0;
    QString failure;
    if (::write(fd, line, sizeof line - 1) != ssize_t(sizeof line - 1))
        failure = systemError(errno != 0 ? errno : ENOSPC);
    ::close(fd);
    ::unlink(name.constData());
    return failure;
}

// Why a lock file could not be made in `folder` (QLockFile names no cause).
QString lockFailure(const QString& folder)
{
    const QString why = whyNoFileFits(folder);
    return why.isEmpty() ? QStringLiteral("its lock could not be made") : why;
}

// Where the program's settings stores are found: the folder of an organisation's stores.
void useSettingsRoot(const QString& root)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root);
}

bool lockIsThere()
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(userSettingsLockFile()).constData(), &st) == 0;
}

// Free now, or once a lock left behind is removed.
bool lockIsFree()
{
    if (!lockIsThere())
        return true;
    removeStaleUserSettingsLock();
    return !lockIsThere();
}

bool isScalar(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

// A value the program wrote is kept as written, one read from the file as text: true and "true"
// are the same setting.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a == b)
        return true;
    return isScalar(a) && isScalar(b) && a.toString() == b.toString();
}

// The keys of `now` that are new or differ from `before`, and those of `before` that `now` lacks.
void diffKeys(const QVariantMap& before, const QVariantMap& now, QVariantMap& changed,
              QStringList& removed)
{
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto was = before.constFind(it.key());
        if (was == before.cend() || !sameValue(*was, it.value()))
            changed.insert(it.key(), it.value());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!now.contains(it.key()))
            removed.append(it.key());
    }
}

// Applies the changes to the store file `store` through private files named after `scratch`,
// and replaces the store with the result in one step. The store's lock is the caller's. Answers
// why it could not, or "". The store is taken as Qt reads it: lines Qt cannot parse (a comment, a
// line without "=") are left out, as Qt leaves them out of any store it writes.
QString mergeInto(const QString& store, const QVariantMap& changed, const QStringList& removed,
                  const QString& scratch)
{
    QVariantMap keys;
    if (QFileInfo::exists(store) || QFileInfo(store).isSymLink()) {
        QString error;
        const std::optional<QByteArray> read =
            readRegularFile(store, MaxUserSettingsFileSize, &error);
        if (!read)
            return QStringLiteral("it could not be read: %1").arg(error);
        // Read from a file of its own: Qt's cache of the store's path plays no part.
        const QString original = scratch + QStringLiteral("-read.conf");
        QFile out(original);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(*read) != read->size() || !out.flush())
            return QStringLiteral("the private copy: %1").arg(out.errorString());
        out.close();
        keys = keysOf(original);
        QFile::remove(original);
    }
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        keys.insert(it.key(), it.value());
    for (const QString& key : removed)
        keys.remove(key);
    // Written to a fresh file, whose status then names the write alone (a store Qt could not
    // wholly parse would report FormatError whether or not the write succeeded).
    const QString result = scratch + QStringLiteral(".conf");
    {
        QSettings merged(result, QSettings::IniFormat);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            merged.setValue(it.key(), it.value());
        merged.sync();
        if (merged.status() != QSettings::NoError)
            return QStringLiteral("the private copy could not be written");
    }
    QByteArray text;
    if (!keys.isEmpty()) {
        QFile written(result);
        if (!written.open(QIODevice::ReadOnly))
            return QStringLiteral("the private copy: %1").arg(written.errorString());
        text = written.readAll();
        written.close();
        QFile::remove(result);
    }
    QSaveFile save(store);
    if (!save.open(QIODevice::WriteOnly) || save.write(text) != text.size() || !save.commit())
        return save.errorString();
    return {};
}

} // namespace

DeferredUserSettings::DeferredUserSettings()
    // The user's runtime folder, or the program's private temporary folder; looked for once, so
    // that a folder that cannot be had is named once.
    : m_place(privateRuntimeFolder())
{
    useCopy();
}

DeferredUserSettings::~DeferredUserSettings()
{
    finish();
}

bool DeferredUserSettings::useCopy()
{
    if (m_place.isEmpty())
        return false;
    // Named after this process, so that a later start knows whether its owner still runs.
    auto folder =
        std::make_unique<QTemporaryDir>(m_place + QStringLiteral("/%1%2-XXXXXX")
                                                      .arg(QLatin1String(CopyPrefix))
                                                      .arg(QCoreApplication::applicationPid()));
    if (!folder->isValid())
        return false;
    const QString store = userSettingsFile();
    const QString copy = folder->path() + QLatin1Char('/') + OrganisationName + QLatin1Char('/') +
                         ApplicationName + QStringLiteral(".conf");
    if (!QDir().mkpath(QFileInfo(copy).path()))
        return false;
    if (QFileInfo::exists(store) && !QFile::copy(store, copy))
        return false;
    m_copyFile = copy;
    m_copy = std::move(folder);
    copyOtherStores();
    m_qtBefore = keysOf(m_copy->filePath(QLatin1String(QtStoreName)));
    m_before = keysOf(copy);
    m_read = m_before;
    m_seen = copyStamp();
    m_unwritten = false;
    m_named.clear();
    watchCopy();
    useSettingsRoot(m_copy->path());
    return true;
}

void DeferredUserSettings::copyOtherStores()
{
    // The organisation's other stores are read on the copy too (the program writes none).
    const QString store = userSettingsFile();
    const QDir organisation = QFileInfo(store).dir();
    for (const QFileInfo& other :
         organisation.entryInfoList({QStringLiteral("*.conf")}, QDir::Files | QDir::Hidden)) {
        if (!other.isSymLink() && other.size() <= MaxUserSettingsFileSize &&
            other.absoluteFilePath() != QFileInfo(store).absoluteFilePath())
            QFile::copy(other.absoluteFilePath(),
                        QFileInfo(m_copyFile).path() + QLatin1Char('/') + other.fileName());
    }
    const QFileInfo qtStore(settingsRoot() + QLatin1Char('/') + QLatin1String(QtStoreName));
    if (qtStore.isFile() && !qtStore.isSymLink() && qtStore.size() <= MaxUserSettingsFileSize)
        QFile::copy(qtStore.absoluteFilePath(), m_copy->filePath(QLatin1String(QtStoreName)));
}

void DeferredUserSettings::useStore()
{
    useSettingsRoot(settingsRoot());
    if (m_notify >= 0)
        ::close(m_notify);
    m_notify = -1;
    m_copy.reset();
    m_copyFile.clear();
    m_before.clear();
    m_read.clear();
    m_seen = {};
    m_unwritten = false;
}

void DeferredUserSettings::watchCopy()
{
    if (m_notify >= 0)
        ::close(m_notify);
    m_notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notify < 0)
        return;
    // Qt replaces the file by renaming a new one onto it: its name is never deleted or moved
    // away but by someone else.
    if (::inotify_add_watch(m_notify, QFile::encodeName(QFileInfo(m_copyFile).path()).constData(),
                            IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR) < 0) {
        ::close(m_notify);
        m_notify = -1;
    }
}

bool DeferredUserSettings::copyWasLost()
{
    if (m_notify < 0)
        return false;
    const QByteArray name = QFile::encodeName(QFileInfo(m_copyFile).fileName());
    bool lost = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t size = ::read(m_notify, events, sizeof events);
        if (size <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW))
                lost = true;
            else if (event->len > 0 && name == event->name)
                lost = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return lost;
}

bool DeferredUserSettings::lookAtCopy()
{
    const QByteArray path = QFile::encodeName(m_copyFile);
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(path.constData(), R_OK) != 0)
        return false;
    QVariantMap keys = keysOf(m_copyFile);
    if (keys.isEmpty() && !m_read.isEmpty())
        return false;
    m_read = std::move(keys);
    return true;
}

void DeferredUserSettings::remakeCopy()
{
    QVariantMap keys = m_read;
    const QByteArray path = QFile::encodeName(m_copyFile);
    struct stat st = {};
    if (::lstat(path.constData(), &st) == 0) {
        // What the program wrote since the copy was lost is in a file Qt made anew for it.
        if (S_ISREG(st.st_mode) && ::access(path.constData(), R_OK) == 0) {
            const QVariantMap since = keysOf(m_copyFile);
            for (auto it = since.cbegin(); it != since.cend(); ++it)
                keys.insert(it.key(), it.value());
        }
        if (S_ISDIR(st.st_mode))
            QDir(m_copyFile).removeRecursively();
        else
            QFile::remove(m_copyFile);
    }
    m_read = keys;
    QString failure = makeFolder(QFileInfo(m_copyFile).path());
    if (failure.isEmpty()) {
        ::chmod(QFile::encodeName(m_copy->path()).constData(), 0700);
        QSettings copy(m_copyFile, QSettings::IniFormat);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            copy.setValue(it.key(), it.value());
        copy.sync();
        if (copy.status() != QSettings::NoError)
            failure = QStringLiteral("it could not be written");
        const QString qtCopy = m_copy->filePath(QLatin1String(QtStoreName));
        const bool qtCopyLost = !QFileInfo::exists(qtCopy);
        copyOtherStores();
        if (qtCopyLost)
            m_qtBefore = keysOf(qtCopy);
    }
    watchCopy();
    if (failure.isEmpty())
        std::fprintf(stderr,
                     "The private copy of the settings \"%s\" was removed or damaged; it has been "
                     "made again from the program's settings.\n",
                     path.constData());
    else
        std::fprintf(stderr,
                     "The private copy of the settings \"%s\" was removed or damaged and could not "
                     "be made again (%s); the settings last read from it are written at the end.\n",
                     path.constData(), failure.toLocal8Bit().constData());
}

void DeferredUserSettings::watch(QObject* owner)
{
    if (m_poll)
        return;
    m_poll = new QTimer(owner);
    QObject::connect(m_poll, &QTimer::timeout, m_poll, [this] {
        if (active())
            writeChanges();
        else if (lockIsThere())
            useCopy();
    });
    m_poll->start(PollMs);
}

DeferredUserSettings::FileStamp DeferredUserSettings::copyStamp() const
{
    struct stat st = {};
    if (::stat(QFile::encodeName(m_copyFile).constData(), &st) != 0)
        return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            quint64(st.st_ino)};
}

DeferredUserSettings::Changes DeferredUserSettings::changes() const
{
    Changes result;
    result.copy = m_read;
    diffKeys(m_before, result.copy, result.changed, result.removed);
    return result;
}

bool DeferredUserSettings::writeChanges()
{
    if (!active())
        return true;
    const bool lost = copyWasLost();
    // Looked at before it is read: a write after this is seen by the next look.
    FileStamp stamp = copyStamp();
    if (!lost && stamp == m_seen)
        return !m_unwritten;
    if (lost || !lookAtCopy()) {
        remakeCopy();
        stamp = copyStamp();
    }
    if (!lockIsFree())
        return false;
    const Changes found = changes();
    // With nothing to write, the lock is not taken.
    const WriteOutcome outcome = found.empty() ? WriteOutcome{} : writeStore(found, 0);
    if (outcome.result == WriteResult::Locked)
        return false;
    // A failed write is tried again with the next change, and at the end.
    m_seen = stamp;
    m_unwritten = outcome.result != WriteResult::Written;
    if (m_unwritten) {
        // Named once while it lasts.
        if (outcome.failure != m_named)
            reportUnwritten(found, outcome, "not saved yet");
        m_named = outcome.failure;
        return false;
    }
    m_named.clear();
    m_before = found.copy;
    return true;
}

bool DeferredUserSettings::finish()
{
    if (!active())
        return true;
    if (copyWasLost() || !lookAtCopy())
        remakeCopy();
    const Changes found = changes();
    // With nothing to write, nothing waits for the lock.
    const WriteOutcome outcome = found.empty() ? WriteOutcome{} : writeStore(found, QuitWaitMs);
    if (outcome.result != WriteResult::Written)
        reportUnwritten(found, outcome, "not saved");
    writeQtStore();
    useStore();
    return outcome.result == WriteResult::Written;
}

void DeferredUserSettings::writeQtStore()
{
    const QString copy = m_copy->filePath(QLatin1String(QtStoreName));
    // A copy that is gone or emptied is no store with every key removed.
    if (!QFileInfo(copy).isFile())
        return;
    const QVariantMap now = keysOf(copy);
    if (now.isEmpty() && !m_qtBefore.isEmpty())
        return;
    QVariantMap changed;
    QStringList removed;
    diffKeys(m_qtBefore, now, changed, removed);
    if (changed.isEmpty() && removed.isEmpty())
        return;
    const QString store = settingsRoot() + QLatin1Char('/') + QLatin1String(QtStoreName);
    QString failure = makeFolder(settingsRoot());
    if (failure.isEmpty()) {
        QLockFile lock(store + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        // Never waited for: what is lost is how the file dialog looked.
        if (!lock.tryLock(0))
            failure = lock.error() == QLockFile::LockFailedError
                          ? QStringLiteral("it was locked by another writer")
                          : lockFailure(settingsRoot());
        else
            failure = mergeInto(store, changed, removed,
                                m_copy->filePath(QStringLiteral("merge-qt-%1").arg(++m_writes)));
    }
    if (!failure.isEmpty())
        std::fprintf(stderr, "The file dialog's settings could not be written to \"%s\" (%s)\n",
                     QFile::encodeName(store).constData(), failure.toLocal8Bit().constData());
}

void DeferredUserSettings::reportUnwritten(const Changes& changes, const WriteOutcome& outcome,
                                           const char* state) const
{
    const QString why = outcome.result == WriteResult::Locked
                            ? QStringLiteral("it stayed locked by another writer")
                            : outcome.failure;
    const QStringList lost = changes.changed.keys() + changes.removed;
    std::fprintf(stderr, "The settings could not be written to \"%s\" (%s); %s: %s\n",
                 QFile::encodeName(userSettingsFile()).constData(), why.toLocal8Bit().constData(),
                 state, lost.join(QStringLiteral(", ")).toUtf8().constData());
}

DeferredUserSettings::WriteOutcome DeferredUserSettings::writeStore(const Changes& changes,
                                                                    int waitMs)
{
    // A new user's store has no folder yet; its lock needs one.
    const QString folder = QFileInfo(userSettingsFile()).path();
    const QString noFolder = makeFolder(folder);
    if (!noFolder.isEmpty())
        return {WriteResult::Failed,
                QStringLiteral("its folder could not be made: %1").arg(noFolder)};
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lockIsFree()) {
            // Taken only when free: a lock of a live writer, or another host's, is never taken
            // over here.
            QLockFile lock(userSettingsLockFile());
            lock.setStaleLockTime(0);
            if (lock.tryLock(0)) {
                const QString failure =
                    mergeInto(userSettingsFile(), changes.changed, changes.removed,
                              m_copy->filePath(QStringLiteral("merge-%1").arg(++m_writes)));
                lock.unlock();
                if (failure.isEmpty())
                    return {};
                return {WriteResult::Failed, failure};
            }
            // Only another writer's lock is waited for; a lock that cannot be made is a failure.
            if (lock.error() != QLockFile::LockFailedError)
                return {WriteResult::Failed, lockFailure(folder)};
        }
        if (waited.elapsed() + PollMs > waitMs)
            return {WriteResult::Locked, {}};
        QThread::msleep(PollMs);
    }
}

int DeferredUserSettings::removeLeftCopies()
{
    int count = 0;
    // Where copies are made, and where earlier runs made them.
    QStringList places = {privateRuntimeFolder(), privateTempRoot(), QDir::tempPath()};
    places.removeAll(QString());
    places.removeDuplicates();
    const QString prefix = QString::fromLatin1(CopyPrefix);
    for (const QString& place : places) {
        const QDir folder(place);
        for (const QString& name :
             folder.entryList({prefix + QLatin1Char('*')},
                              QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // "<prefix><pid>-XXXXXX": a name without its owner's id is not known to be left.
            const QString owner = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0);
            bool ok = false;
            const qint64 pid = owner.toLongLong(&ok);
            if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
                pid == QCoreApplication::applicationPid())
                continue;
            if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
                continue;
            const QString path = folder.filePath(name);
            struct stat st = {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                st.st_uid != ::getuid())
                continue;
            if (QDir(path).removeRecursively())
                ++count;
        }
    }
    return count;
}
