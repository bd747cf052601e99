#include "os/deferredusersettings.h"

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
#include <limits>
#include <optional>
#include <signal.h>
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

// Applies the changes to the store file `store` through a private file `scratch`, and replaces
// the store with the result in one step. The store's lock is the caller's.
bool mergeInto(const QString& store, const QVariantMap& changed, const QStringList& removed,
               const QString& scratch)
{
    QByteArray text;
    if (QFileInfo::exists(store)) {
        const std::optional<QByteArray> read = readRegularFile(store, MaxUserSettingsFileSize);
        if (!read)
            return false;
        text = *read;
    }
    {
        QFile out(scratch);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
            return false;
    }
    {
        QSettings merged(scratch, QSettings::IniFormat);
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            merged.setValue(it.key(), it.value());
        for (const QString& key : removed)
            merged.remove(key);
        merged.sync();
        if (merged.status() != QSettings::NoError)
            return false;
    }
    QFile result(scratch);
    if (!result.open(QIODevice::ReadOnly))
        return false;
    text = result.readAll();
    result.close();
    QFile::remove(scratch);
    if (!QDir().mkpath(QFileInfo(store).path()))
        return false;
    QSaveFile save(store);
    return save.open(QIODevice::WriteOnly) && save.write(text) == text.size() && save.commit();
}

} // namespace

DeferredUserSettings::DeferredUserSettings()
{
    useCopy();
}

DeferredUserSettings::~DeferredUserSettings()
{
    finish();
}

bool DeferredUserSettings::useCopy()
{
    // Named after this process, so that a later start knows whether its owner still runs.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/%1%2-XXXXXX")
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
    // The organisation's other stores are read on the copy too (the program writes none).
    const QDir organisation = QFileInfo(store).dir();
    for (const QFileInfo& other :
         organisation.entryInfoList({QStringLiteral("*.conf")}, QDir::Files | QDir::Hidden)) {
        if (!other.isSymLink() && other.size() <= MaxUserSettingsFileSize &&
            other.absoluteFilePath() != QFileInfo(store).absoluteFilePath())
            QFile::copy(other.absoluteFilePath(),
                        QFileInfo(copy).path() + QLatin1Char('/') + other.fileName());
    }
    const QFileInfo qtStore(settingsRoot() + QLatin1Char('/') + QLatin1String(QtStoreName));
    if (qtStore.isFile() && !qtStore.isSymLink() && qtStore.size() <= MaxUserSettingsFileSize)
        QFile::copy(qtStore.absoluteFilePath(), folder->filePath(QLatin1String(QtStoreName)));
    m_qtBefore = keysOf(folder->filePath(QLatin1String(QtStoreName)));
    m_before = keysOf(copy);
    m_copyFile = copy;
    m_copy = std::move(folder);
    m_seen = copyStamp();
    m_unwritten = false;
    useSettingsRoot(m_copy->path());
    return true;
}

void DeferredUserSettings::useStore()
{
    useSettingsRoot(settingsRoot());
    m_copy.reset();
    m_copyFile.clear();
    m_before.clear();
    m_seen = {};
    m_unwritten = false;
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
    result.copy = keysOf(m_copyFile);
    diffKeys(m_before, result.copy, result.changed, result.removed);
    return result;
}

bool DeferredUserSettings::writeChanges()
{
    if (!active())
        return true;
    // Looked at before it is read: a write after this is seen by the next look.
    const FileStamp stamp = copyStamp();
    if (stamp == m_seen)
        return !m_unwritten;
    if (!lockIsFree())
        return false;
    const Changes found = changes();
    // With nothing to write, the lock is not taken.
    const WriteResult result = found.empty() ? WriteResult::Written : writeStore(found, 0);
    if (result == WriteResult::Locked)
        return false;
    // A failed write is tried again with the next change, and at the end.
    m_seen = stamp;
    m_unwritten = result != WriteResult::Written;
    if (m_unwritten) {
        reportUnwritten(found, result, "not saved yet");
        return false;
    }
    m_before = found.copy;
    return true;
}

bool DeferredUserSettings::finish()
{
    if (!active())
        return true;
    const Changes found = changes();
    // With nothing to write, nothing waits for the lock.
    const WriteResult result = found.empty() ? WriteResult::Written : writeStore(found, QuitWaitMs);
    if (result != WriteResult::Written)
        reportUnwritten(found, result, "not saved");
    writeQtStore();
    useStore();
    return result == WriteResult::Written;
}

void DeferredUserSettings::writeQtStore()
{
    const QVariantMap now = keysOf(m_copy->filePath(QLatin1String(QtStoreName)));
    QVariantMap changed;
    QStringList removed;
    diffKeys(m_qtBefore, now, changed, removed);
    if (changed.isEmpty() && removed.isEmpty())
        return;
    const QString store = settingsRoot() + QLatin1Char('/') + QLatin1String(QtStoreName);
    QLockFile lock(store + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    // Never waited for: what is lost is how the file dialog looked.
    if (!lock.tryLock(0) ||
        !mergeInto(store, changed, removed,
                   m_copy->filePath(QStringLiteral("merge-qt-%1.conf").arg(++m_writes))))
        std::fprintf(stderr, "The file dialog's settings could not be written to \"%s\"\n",
                     QFile::encodeName(store).constData());
}

void DeferredUserSettings::reportUnwritten(const Changes& changes, WriteResult result,
                                           const char* state) const
{
    const QStringList lost = changes.changed.keys() + changes.removed;
    std::fprintf(stderr, "The settings could not be written to \"%s\"%s; %s: %s\n",
                 QFile::encodeName(userSettingsFile()).constData(),
                 result == WriteResult::Locked ? " (it stayed locked by another writer)" : "",
                 state, lost.join(QStringLiteral(", ")).toUtf8().constData());
}

DeferredUserSettings::WriteResult DeferredUserSettings::writeStore(const Changes& changes,
                                                                   int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lockIsFree()) {
            // Taken only when free: a lock of a live writer, or another host's, is never taken
            // over here.
            QLockFile lock(userSettingsLockFile());
            lock.setStaleLockTime(0);
            if (lock.tryLock(0)) {
                const bool written =
                    mergeInto(userSettingsFile(), changes.changed, changes.removed,
                              m_copy->filePath(QStringLiteral("merge-%1.conf").arg(++m_writes)));
                lock.unlock();
                return written ? WriteResult::Written : WriteResult::Failed;
            }
        }
        if (waited.elapsed() + PollMs > waitMs)
            return WriteResult::Locked;
        QThread::msleep(PollMs);
    }
}

int DeferredUserSettings::removeLeftCopies()
{
    int count = 0;
    const QDir temp(QDir::tempPath());
    const QString prefix = QString::fromLatin1(CopyPrefix);
    for (const QString& name :
         temp.entryList({prefix + QLatin1Char('*')},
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
        const QString path = temp.filePath(name);
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        if (QDir(path).removeRecursively())
            ++count;
    }
    return count;
}
