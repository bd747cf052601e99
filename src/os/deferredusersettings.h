#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <memory>

class QTemporaryDir;

// Keeps the program from waiting for another writer's lock on the settings store while it starts.
// Every write of the store takes the store's lock; a lock that another process holds, or that a
// crash left empty a moment ago, makes that write wait until the lock is free or old (seconds;
// half a minute for a lock that names another host), and the start writes settings before its
// window shows.
//
// When the lock is there as the program starts, the program's settings are read and written on a
// private copy of the store instead, in a private temporary folder; once the lock is free (gone,
// or removed as removeStaleUserSettingsLock removes a lock left behind), what changed on the copy
// is written to the store, and the program uses the store again. The organisation's other stores
// are copied too, for reading. At the end, what the copy still holds is written before the object
// goes, waiting for the lock if it must (a lock left behind is stale after
// StaleUserSettingsLockMs). Keys that the program did not change are left as the store has them,
// also when another writer changed them meanwhile. With nothing changed, nothing waits.
//
// The settings' paths are the application's (QSettings::setPath): GUI thread only, and no
// QSettings object kept across the switch.
class DeferredUserSettings
{
public:
    // Looks at the store's lock and, when it is there, moves the program's settings to the copy.
    // Construct before the store is first opened, after removeStaleUserSettingsLock.
    DeferredUserSettings();
    // Writes what the copy holds to the store (finish(true)).
    ~DeferredUserSettings();
    DeferredUserSettings(const DeferredUserSettings&) = delete;
    DeferredUserSettings& operator=(const DeferredUserSettings&) = delete;

    // True while the settings are on the copy.
    bool active() const { return m_copy != nullptr; }

    // Checks the lock every PollMs on `owner`'s thread and finishes once it is free. Needs the
    // application object; does nothing when not active.
    void watch(QObject* owner);

    // Writes the copy's changes to the store and uses the store again, if the lock is free now or,
    // with `wait`, once it is (a lock left behind is removed once it is stale). Answers whether
    // the settings are on the store now.
    bool finish(bool wait);

    static constexpr int PollMs = 100;

private:
    std::unique_ptr<QTemporaryDir> m_copy;
    QString m_copyFile;
    QVariantMap m_before; // the store as it was copied
    QPointer<QTimer> m_poll;
};
