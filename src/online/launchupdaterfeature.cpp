#include "online/launchupdaterfeature.h"
#include <QSettings>

LaunchUpdaterFeature::LaunchUpdaterFeature() : KillerFeature(DocumentActive, true) {}

LaunchUpdaterFeature::~LaunchUpdaterFeature() = default;

bool LaunchUpdaterFeature::updatesFound()
{
    return QSettings().value(QStringLiteral("updater/updatesFound"), false).toBool();
}
