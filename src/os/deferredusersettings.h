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
// on the GUI thread, where a lock may appear at any moment.
//
// So the program's settings are read and written, for the whole run, on a private copy of the
// store made at start, in a private folder of the user's runtime folder (which temporary-folder
// cleaners leave alone), or of the temporary folder without one; the organisation's other stores
// are copied too, for reading. What the program changed on the copy is written to the store every
// PollMs, under the store's lock, taken only when it is free (a lock left behind is removed as
// removeStaleUserSettingsLock removes it): that write never waits, and while the lock stands the
// changes wait on the copy. Only the keys the program changed since the last write are written:
// the others keep what the store has, also when another writer changed them meanwhile. At the
// end, what is left is written, waiting at most QuitWaitMs for the lock in all; what could not be
// written is named on standard error. With nothing changed, nothing waits.
//
// Only a lock that another writer holds is waited for. Any other failure (the store's folder
// cannot be made, no permission, a full disk) is named as what it is on standard error, once
// while the program runs and again at the end, and is not waited for. A store that Qt cannot
// wholly parse (a comment, a line without "=", an unclosed group, as a user edits it) takes the
// changes as Qt reads it, the lines it cannot parse left out, as Qt writes any store.
//
// A copy that is removed, emptied or replaced while the program runs (its folder too) is never
// read as every key removed: it is made again from the program's settings as last read from it,
// with what the program wrote to it since, and that is named once on standard error.
//
// Qt's own store at the root of the settings (the state of its file dialog) is copied too, and
// what Qt changed in it is written back at the end, if its lock is free then.
//
// When no copy can be made (no private folder can be had), the settings stay on the store
// until a lock appears, and move to a copy then if one can be made.
//
// The settings' paths are the application's (QSettings::setPath): GUI thread only, and no
// QSettings object kept across the switch to the copy and back.
class DeferredUserSettings
{
public:
    // Moves the program's settings to a fresh copy of the store. Construct before the store is
    // first opened, after removeStaleUserSettingsLock.
    DeferredUserSettings();
    // Writes what is left to the store (finish()).
    ~DeferredUserSettings();
    DeferredUserSettings(const DeferredUserSettings&) = delete;
    DeferredUserSettings& operator=(const DeferredUserSettings&) = delete;

    // True while the settings are on the copy.
    bool active() const { return m_copy != nullptr; }

    // Every PollMs on `owner`'s thread, for as long as `owner` lives: writes the copy's changes
    // (writeChanges), or without a copy makes one when a lock appears. Needs the application
    // object.
    void watch(QObject* owner);

    // Writes what changed on the copy since its last write to the store, if the store's lock is
    // free now; never waits. The copy stays in use. Answers whether nothing is left to write.
    bool writeChanges();

    // Writes what is left, waiting at most QuitWaitMs for the lock (a lock left behind is removed
    // once it is stale), names on standard error the keys that could not be written, and uses
    // the store again. Answers whether everything was written.
    bool finish();

    // Removes the copies that runs which have ended left in the runtime or temporary folder (a
    // crash while the copy was in use). Answers how many were removed.
    static int removeLeftCopies();

    static constexpr int PollMs = 100;
    // Leaves the rest of a quit a second or two within a slow build's 16 s.
    static constexpr int QuitWaitMs = 14000;

private:
    // Moves the settings to a fresh copy of the store; false when no copy could be made.
    bool useCopy();
    void useStore();
    // Copies the organisation's other stores and Qt's own store beside the copy, those missing.
    void copyOtherStores();
    // Watches the copy's folder for the copy's removal (m_notify); -1 when it cannot be watched.
    void watchCopy();
    // The copy's file or folder was removed or moved away since the last look.
    bool copyWasLost();
    // Reads the copy into m_read when it is whole; false when it is missing, no readable file,
    // or holds no keys while the program's settings have some.
    bool lookAtCopy();
    // Makes the copy again from m_read and what the program wrote to it since it was lost.
    void remakeCopy();
    // The keys changed and removed on the copy (as last read) since its last write to the store.
    struct Changes
    {
        QVariantMap changed;
        QStringList removed;
        QVariantMap copy;
        bool empty() const { return changed.isEmpty() && removed.isEmpty(); }
    };
    Changes changes() const;
    enum class WriteResult
    {
        Written,
        Locked, // another writer held the lock
        Failed
    };
    struct WriteOutcome
    {
        WriteResult result = WriteResult::Written;
        QString failure; // why it Failed, in the system's words
    };
    // Writes the changes to the store under its lock, trying until `waitMs` have passed while
    // another writer holds it.
    WriteOutcome writeStore(const Changes& changes, int waitMs);
    // Writes what Qt changed in its own store on the copy root (its file dialog's state) to the
    // real one, if that store's lock is free; Qt's store is shared by every Qt program, so only
    // the keys changed here are written.
    void writeQtStore();
    void reportUnwritten(const Changes& changes, const WriteOutcome& outcome,
                         const char* state) const;

    // The copy file as it was last looked at: size, change time and file; equal ones mean it
    // has not been written since.
    struct FileStamp
    {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp copyStamp() const;

    const QString m_place; // where copies are made; empty when no private folder can be had
    std::unique_ptr<QTemporaryDir> m_copy;
    QString m_copyFile;
    QVariantMap m_before;     // the copy as it was last written to the store (or made)
    QVariantMap m_read;       // the copy as last read whole: the program's settings
    QVariantMap m_qtBefore;   // Qt's own store (its file dialog's state) as it was copied
    FileStamp m_seen;         // the copy when nothing was left to write, or a write failed
    bool m_unwritten = false; // the last write failed
    QString m_named;          // the failure last named on standard error while running
    int m_notify = -1;        // inotify descriptor watching the copy's folder
    QPointer<QTimer> m_poll;
    int m_writes = 0;
};
