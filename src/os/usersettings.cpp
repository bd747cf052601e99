#include "os/usersettings.h"

const QString OrganisationName = QStringLiteral("Velmora Music");
const QString ApplicationName = QStringLiteral("Plenora Player");

QSettings userSettings()
{
    return QSettings(QSettings::UserScope, OrganisationName, ApplicationName);
}
