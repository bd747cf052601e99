#include "os/usersettings.h"

#include "os/regularfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cstdlib>

const QString OrganisationName = QStringLiteral("Velmora Music");
const QString ApplicationName = QStringLiteral("Plenora Player");

QSettings userSettings()
{
    return QSettings(QSettings::UserScope, OrganisationName, ApplicationName);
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

bool removeStaleUserSettingsLock()
{
    const QString path = userSettingsFile() + QStringLiteral(".lock");
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    QLockFile lock(path);
    lock.setStaleLockTime(StaleUserSettingsLockMs);
    if (lock.tryLock(0)) {
        // Its process had ended, or it named none and was old: the lock is ours now, and
        // unlocking removes it.
        lock.unlock();
        return true;
    }
    qint64 pid = 0;
    QString host, application;
    const bool named = lock.getLockInfo(&pid, &host, &application) && pid > 0;
    const bool ours = named && pid == QCoreApplication::applicationPid() &&
                      (host.isEmpty() || host == QSysInfo::machineHostName());
    // The lock's own age: a process that seems to run keeps it for good otherwise. A lock that
    // names no process (its maker died before writing its id) is stale whatever its age: no
    // write holds it, and a writer waits half a minute before it takes it over.
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    if (named && !ours && std::abs(age) <= StaleUserSettingsLockMs)
        return false;
    // Removed as a file: a process that seems to run may still hold its native lock.
    return QFile::remove(path);
}
