/*
 * Names the stored preferences and reads two of them as checked numbers, relying on the readers in
 * usersettings to replace an unusable value by the default.
 */
#include "os/preferencesettings.h"

#include "os/usersettings.h"

namespace preferencesettings {

const QString JingleActivated = QStringLiteral("Dialogs/Preferences/JingleActivated");
const QString SplashVisibility = QStringLiteral("Dialogs/Preferences/SplashVisibility");
const QString DefaultStyleWhenNewFile =
    QStringLiteral("Dialogs/Preferences/DefaultStyleWhenNewFileActivated");
const QString DefaultStyleWhenOpenKvx =
    QStringLiteral("Dialogs/Preferences/DefaultStyleWhenOpenKVXActivated");
const QString EditionPlayback = QStringLiteral("Dialogs/Preferences/EditionPlayback");
const QString MetronomeVolume = QStringLiteral("Dialogs/Preferences/MetronomeVolume");
const QString UpdateCheckFrequency = QStringLiteral("updater/checkfreq");

float metronomeVolume(const QSettings& settings)
{
    // Out of range is not clamped: a stored 1.5 gives 0.5, not 1.0.
    return float(realSetting(settings, MetronomeVolume, 0.5, 0.0, 1.0));
}

int updateCheckFrequency(const QSettings& settings)
{
    // The text "3" converts and is accepted; 7 gives 2.
    return intSetting(settings, UpdateCheckFrequency, 2, 0, 3);
}

} // namespace preferencesettings
