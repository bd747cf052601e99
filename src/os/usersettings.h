#pragma once

#include <QPoint>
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

// Checked reads of the store: a value that is not of the key's type, or out of [min, max], or
// not a finite number, gives `fallback`. Booleans are true, false, 1 or 0 (texts in any case).
bool boolSetting(const QSettings& settings, const QString& key, bool fallback);
int intSetting(const QSettings& settings, const QString& key, int fallback, int min, int max);
double realSetting(const QSettings& settings, const QString& key, double fallback, double min,
                   double max);
// A point is stored as Qt stores one ("@Point(x y)"); anything else gives `fallback`.
QPoint pointSetting(const QSettings& settings, const QString& key, const QPoint& fallback);

// A plain language tag: "C", or two or three ASCII letters followed by at most four parts of one
// to eight ASCII letters or digits, each after "_" or "-" ("fr", "en_US", "zh-Hant-TW"). Such a
// tag is safe in a file name and in an HTTP header.
bool isPlainLanguageTag(const QString& tag);

// The interface language stored under "lang", or `fallback` when none is stored (itself "C" when
// it is not a plain tag either). A stored value that is not a plain language tag gives
// `fallback` too: it is reported in one line on standard error and removed from the store, so
// that it is not kept for the next start.
QString storedUserLanguage(const QString& fallback);

// The file of the per-user settings store (it may not exist).
QString userSettingsFile();

// The lock file beside the store, held while it is written.
QString userSettingsLockFile();

// The settings store is read whole at its first use. A store file that is no regular file, or
// is larger than MaxUserSettingsFileSize, is moved aside (to the same name with ".damaged"
// added, replacing an older one) so that the program starts with fresh settings instead of
// stalling, and nothing of it is lost. Returns the path it was moved to, or "" when the file is
// fine or missing. Call before the store is first opened.
constexpr qint64 MaxUserSettingsFileSize = qint64(4) << 20;
QString setAsideDamagedUserSettings();

// The store is written under a lock file beside it, held for the moment of a write. A crash
// while it was written leaves the lock behind; left there, the next write waits until it is half
// a minute old. The lock is checked before anything reads it:
// - a path that cannot be a lock file (a folder, a pipe, a device, a link, a file larger than
//   MaxUserSettingsLockSize) would keep every write waiting or reading for ever: it is moved
//   aside, to the same name with ".damaged" added (replacing an older file of that name);
// - a lock that names no process is made by a writer that names itself just after: one younger
//   than StaleUserSettingsLockMs is left alone (see removeEmptyUserSettingsLockOnceOld), an
//   older one was left by a crash and is removed;
// - a lock whose writer holds it (its native lock), or that names a process of this machine
//   that runs, is never removed, however old; one naming a process of this machine that has
//   ended, or this process, is removed;
// - a lock naming another machine's process is removed once older than StaleUserSettingsLockMs.
// Only the lock file looked at is removed, never one a writer made meanwhile. Safe to call at any
// time the program does not write the store itself.
constexpr int StaleUserSettingsLockMs = 5000;
constexpr qint64 MaxUserSettingsLockSize = 4096;
struct UserSettingsLockCheck
{
    // A lock left behind was removed.
    bool removed = false;
    // Where a path that cannot be a lock file was moved; empty when none was.
    QString setAside;
    // Why such a path could not be moved aside; empty when it was, or when there was none.
    QString setAsideError;
    // Milliseconds until an empty lock left alone is StaleUserSettingsLockMs old; 0 when none
    // was left.
    int youngEmptyLockMs = 0;
};
UserSettingsLockCheck removeStaleUserSettingsLock();

// Removes the store's lock once it is StaleUserSettingsLockMs old if it is still empty then, so
// that a write never waits the half minute a writer gives a lock that names no process. Returns
// at once: the lock is watched on a thread of its own, which ends when the lock is gone or
// named, or at the end of the program.
void removeEmptyUserSettingsLockOnceOld();
