#pragma once

#include <QSettings>
#include <QString>

// The names under which the program keeps its per-user settings store and folders: the store
// is "<OrganisationName>/<ApplicationName>" of the platform's settings, the temporary and data
// folders are named after the application.
extern const QString OrganisationName;
extern const QString ApplicationName;

// The program's per-user settings store, opened for one use. It does not depend on the names
// the application object carries, so tools and tests without one read the same store.
QSettings userSettings();

// The file of the per-user settings store (it may not exist).
QString userSettingsFile();

// The settings store is read whole at its first use. A store file that is no regular file, or
// is larger than MaxUserSettingsFileSize, is moved aside (to the same name with ".damaged"
// added, replacing an older one) so that the program starts with fresh settings instead of
// stalling, and nothing of it is lost. Returns the path it was moved to, or "" when the file is
// fine or missing. Call before the store is first opened.
constexpr qint64 MaxUserSettingsFileSize = qint64(4) << 20;
QString setAsideDamagedUserSettings();

// The store is written under a lock file beside it, held for the moment of a write. A crash
// while it was written leaves the lock behind; left there, the next write waits until it is half
// a minute old, and when its process seems to run (its core still being written, or its id
// reused) for as long as that lasts. Removes a lock that names no process (the crash came as it
// was made), whose process has ended or is this process, or that is older than
// StaleUserSettingsLockMs; a fresh lock of a running process stays. Returns true when a lock was
// removed. Call before the store is first written.
constexpr int StaleUserSettingsLockMs = 5000;
bool removeStaleUserSettingsLock();
