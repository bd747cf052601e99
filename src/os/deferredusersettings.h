#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <memory>

class QTemporaryDir;

// Keeps the program from waiting for another writer's lock on the settings store. Every write of
// the store takes the store's lock; a lock that another process holds, or that a crash left a
// moment ago, makes that write wait until the lock is free or old (half a minute for a lock that
// names another host, for ever for one its writer keeps fresh), and the program writes settings
// on the GUI thread.
//
// While the lock is there (as the program starts, or whenever it appears while it runs), the
// program's settings are read and written on a private copy of the store instead, in a private
// temporary folder; once the lock is free (gone, or removed as removeStaleUserSettingsLock
// removes a lock left behind), what changed on the copy is written to the store, and the program
// uses the store again. The organisation's other stores are copied too, for reading. The store
// is written under its lock, taken only when it is free: that write never waits. At the end,
// what the copy still holds is written, waiting at most QuitWaitMs for the lock in all; what
// could not be written is named on standard error. Keys that the program did not change are
// left as the store has them, also when another writer changed them meanwhile. With nothing
// changed, nothing waits.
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

    // Checks the lock every PollMs on `owner`'s thread for as long as `owner` lives: moves the
    // settings to the copy when a lock appears, and back once it is free. Needs the application
    // object.
    void watch(QObject* owner);

    // Writes the copy's changes to the store and uses the store again, if the lock is free now or,
    // with `wait`, once it is within QuitWaitMs (a lock left behind is removed once it is stale).
    // Answers whether the settings are on the store now; after a wait or a failed write they are
    // in any case, and the keys that were not written are named on standard error.
    bool finish(bool wait);

    // Removes the copies that runs which have ended left in the temporary folder (a crash while
    // the copy was in use). Answers how many were removed.
    static int removeLeftCopies();

    static constexpr int PollMs = 100;
    static constexpr int QuitWaitMs = 15000;

private:
    // Moves the settings to a fresh copy of the store; false when no copy could be made.
    bool useCopy();
    void useStore();
    enum class WriteResult
    {
        Written,
        Locked,
        Failed
    };
    // Writes the changes to the store under its lock, trying until `waitMs` have passed.
    WriteResult writeStore(const QVariantMap& changed, const QStringList& removed, int waitMs);

    std::unique_ptr<QTemporaryDir> m_copy;
    QString m_copyFile;
    QVariantMap m_before; // the store as it was copied
    QPointer<QTimer> m_poll;
    int m_writes = 0;
};
