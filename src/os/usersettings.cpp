#include "os/usersettings.h"

#include "os/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
