#include "os/deferredusersettings.h"

#include "os/usersettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sys/stat.h>

namespace {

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

} // namespace

DeferredUserSettings::DeferredUserSettings()
{
    if (!lockIsThere())
        return;
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/plenora-settings-XXXXXX"));
    if (!folder->isValid())
        return;
    const QString store = userSettingsFile();
    const QString copy = folder->path() + QLatin1Char('/') + OrganisationName + QLatin1Char('/') +
                         ApplicationName + QStringLiteral(".conf");
    if (!QDir().mkpath(QFileInfo(copy).path()))
        return;
    if (QFileInfo::exists(store) && !QFile::copy(store, copy))
        return;
    // The organisation's other stores are read on the copy too (the program writes none).
    const QDir organisation = QFileInfo(store).dir();
    for (const QFileInfo& other :
         organisation.entryInfoList({QStringLiteral("*.conf")}, QDir::Files | QDir::Hidden)) {
        if (!other.isSymLink() && other.size() <= MaxUserSettingsFileSize &&
            other.absoluteFilePath() != QFileInfo(store).absoluteFilePath())
            QFile::copy(other.absoluteFilePath(),
                        QFileInfo(copy).path() + QLatin1Char('/') + other.fileName());
    }
    {
        const QSettings before(copy, QSettings::IniFormat);
        for (const QString& key : before.allKeys())
            m_before.insert(key, before.value(key));
    }
    m_copyFile = copy;
    m_copy = std::move(folder);
    useSettingsRoot(m_copy->path());
}

DeferredUserSettings::~DeferredUserSettings()
{
    finish(true);
}

void DeferredUserSettings::watch(QObject* owner)
{
    if (!active() || m_poll)
        return;
    m_poll = new QTimer(owner);
    QObject::connect(m_poll, &QTimer::timeout, m_poll, [this] { finish(false); });
    m_poll->start(PollMs);
}

bool DeferredUserSettings::finish(bool wait)
{
    if (!active())
        return true;
    if (!wait && !lockIsFree())
        return false;
    QVariantMap changed;
    QStringList removed;
    {
        const QSettings copy(m_copyFile, QSettings::IniFormat);
        for (const QString& key : copy.allKeys()) {
            const QVariant value = copy.value(key);
            const auto before = m_before.constFind(key);
            if (before == m_before.cend() || !sameValue(*before, value))
                changed.insert(key, value);
        }
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            if (!copy.contains(it.key()))
                removed.append(it.key());
        }
    }
    // With nothing to write, nothing waits for the lock.
    if (!changed.isEmpty() || !removed.isEmpty()) {
        QElapsedTimer waited;
        waited.start();
        while (!lockIsFree()) {
            // A lock left behind is removed once it is stale; one that stays beyond that is left
            // to the store's own wait.
            if (waited.hasExpired(3 * StaleUserSettingsLockMs))
                break;
            QThread::msleep(PollMs);
        }
        QSettings store(userSettingsFile(), QSettings::IniFormat);
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            store.setValue(it.key(), it.value());
        for (const QString& key : removed)
            store.remove(key);
        store.sync();
        if (store.status() != QSettings::NoError)
            std::fprintf(stderr, "The settings could not be written to \"%s\".\n",
                         QFile::encodeName(userSettingsFile()).constData());
    }
    useSettingsRoot(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    m_copy.reset();
    m_before.clear();
    if (m_poll)
        m_poll->deleteLater();
    return true;
}
