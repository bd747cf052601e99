#pragma once

#include <QSettings>
#include <QString>

// The settings of the preferences dialog that other parts of the program read too, each read as
// the dialog reads it (a value of another type or out of range gives the default), so that what
// the program does is what the dialog shows.
namespace preferencesettings {

extern const QString JingleActivated;
extern const QString SplashVisibility;
extern const QString DefaultStyleWhenNewFile;
extern const QString DefaultStyleWhenOpenKvx;
extern const QString EditionPlayback;
extern const QString MetronomeVolume;
extern const QString UpdateCheckFrequency;

// The metronome's volume, 0 to 1 (default 0.5).
float metronomeVolume(const QSettings& settings);

// How often updates are looked for: 0 never, 1 daily, 2 weekly (default), 3 monthly.
int updateCheckFrequency(const QSettings& settings);

} // namespace preferencesettings
