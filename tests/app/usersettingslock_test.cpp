// The lock of the settings store that a crashed run leaves behind: removed at start when its
// process is gone (also a zombie not yet reaped), its id is this process's, it names no process
// and is older than a write takes to name itself, or it is older than a write takes (its process
// still seems to run, as while its core is written); a fresh lock of a running process, and a
// fresh empty one (a writer about to name itself), are kept. Once removed, the store is written
// at once.
#include "isolatedenvironment.h"
#include "os/deferredusersettings.h"
#include "os/usersettings.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString lockPath()
{
    return userSettingsFile() + QStringLiteral(".lock");
}

// A child process that takes the store's lock and, as a crash would, never releases it; it
// then ends, or waits until it is killed. Answers its id.
pid_t lockingChild(bool staysAlive)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        QLockFile lock(lockPath());
        const char locked = lock.lock() ? 'y' : 'n';
        (void)!::write(ready[1], &locked, 1);
        if (staysAlive)
            ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char locked = 'n';
    (void)!::read(ready[0], &locked, 1);
    ::close(ready[0]);
    return locked == 'y' ? pid : -1;
}

TEST(UserSettingsLockTest, ALockOfAProcessThatIsGoneIsRemovedAndOneThatRunsIsKept)
{
    IsolatedEnvironment env;
    env.apply();
    QDir().mkpath(QFileInfo(userSettingsFile()).path());

    struct Case
    {
        const char* name;
        // Leaves a lock behind; answers a child to end at the end, or -1.
        std::function<pid_t()> leaveLock;
        bool removed;
    };
    const Case cases[] = {
        {"crashed and reaped",
         [] {
             const pid_t pid = lockingChild(false);
             ::waitpid(pid, nullptr, 0);
             return pid_t(-1);
         },
         true},
        // Its parent has not reaped it yet: the process id still answers.
        {"crashed, not yet reaped",
         [] {
             const pid_t pid = lockingChild(false);
             // Until it has ended, it is no zombie.
             siginfo_t info{};
             ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
             return pid;
         },
         true},
        // The crashed run had the id this process has now.
        {"this process's id",
         [] {
             QLockFile own(lockPath());
             own.lock();
             QFile file(lockPath());
             file.open(QIODevice::ReadOnly);
             const QByteArray content = file.readAll();
             file.close();
             own.unlock();
             QFile again(lockPath());
             again.open(QIODevice::WriteOnly);
             again.write(content);
             return pid_t(-1);
         },
         true},
        {"its process still seems to run",
         [] {
             const pid_t pid = lockingChild(true);
             QFile lock(lockPath());
             lock.open(QIODevice::ReadWrite);
             lock.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                              QFileDevice::FileModificationTime);
             return pid;
         },
         true},
        // The crash came as the lock was made: it names no process.
        {"empty",
         [] {
             QFile lock(lockPath());
             lock.open(QIODevice::WriteOnly);
             lock.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                              QFileDevice::FileModificationTime);
             return pid_t(-1);
         },
         true},
        // A writer makes the file first and names itself just after.
        {"empty, just made",
         [] {
             QFile lock(lockPath());
             lock.open(QIODevice::WriteOnly);
             return pid_t(-1);
         },
         false},
        {"a write going on", [] { return lockingChild(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = c.leaveLock();
        ASSERT_TRUE(QFile::exists(lockPath()));
        const UserSettingsLockCheck check = removeStaleUserSettingsLock();
        EXPECT_EQ(check.removed, c.removed);
        EXPECT_TRUE(check.setAside.isEmpty() && check.setAsideError.isEmpty());
        EXPECT_EQ(QFile::exists(lockPath()), !c.removed);
        if (c.removed && !QFile::exists(lockPath())) {
            // The store is written without waiting for the lock to age.
            QSettings settings = userSettings();
            settings.setValue(QStringLiteral("Default style"), QStringLiteral("x"));
            settings.sync();
            EXPECT_EQ(settings.status(), QSettings::NoError);
            EXPECT_FALSE(QFile::exists(lockPath()));
        }
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        QFile::remove(lockPath());
    }
}

// An empty lock left alone at start is removed once it is old enough to be no write under way,
// unless it has been named by then; the watch costs the start nothing.
TEST(UserSettingsLockTest, AnEmptyLockIsRemovedOnceOldUnlessItIsNamed)
{
    IsolatedEnvironment env;
    env.apply();
    QDir().mkpath(QFileInfo(userSettingsFile()).path());
    struct Case
    {
        const char* name;
        QByteArray namedAs; // written into the lock once it is watched; empty: none
        bool removed;
    };
    const Case cases[] = {
        {"stays empty", {}, true},
        {"named by its writer", QByteArray::number(::getpid()) + "\nwriter\nhost\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile lock(lockPath());
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            // Made a moment before the watch would remove it.
            ASSERT_TRUE(lock.setFileTime(
                QDateTime::currentDateTime().addMSecs(-(StaleUserSettingsLockMs - 500)),
                QFileDevice::FileModificationTime));
        }
        const UserSettingsLockCheck check = removeStaleUserSettingsLock();
        EXPECT_FALSE(check.removed);
        ASSERT_GT(check.youngEmptyLockMs, 0);
        ASSERT_LE(check.youngEmptyLockMs, 600);
        removeEmptyUserSettingsLockOnceOld();
        if (!c.namedAs.isEmpty()) {
            QFile lock(lockPath());
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write(c.namedAs);
        }
        EXPECT_TRUE(QFile::exists(lockPath())) << "the watch does not remove it at once";
        ::usleep(1500 * 1000);
        EXPECT_EQ(QFile::exists(lockPath()), !c.removed);
        QFile::remove(lockPath());
    }
}

// While another writer's lock is on the store as the program starts, the program reads and
// writes a copy; once the lock is gone, what it changed reaches the store, and what another
// writer changed meanwhile is kept.
TEST(UserSettingsLockTest, WritesMadeWhileTheStoreIsLockedReachItOnceTheLockIsGone)
{
    IsolatedEnvironment env;
    env.apply();
    {
        QSettings store(userSettingsFile(), QSettings::IniFormat);
        store.setValue(QStringLiteral("a"), 1);
        store.setValue(QStringLiteral("b"), 2);
        store.setValue(QStringLiteral("c"), 3);
        store.setValue(QStringLiteral("g/same"), true);
    }
    {
        QFile lock(lockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nother-writer\nfar-away-host\n");
    }
    {
        DeferredUserSettings deferred;
        ASSERT_TRUE(deferred.active());
        {
            QSettings settings = userSettings();
            settings.setValue(QStringLiteral("a"), 10);
            settings.remove(QStringLiteral("b"));
            settings.setValue(QStringLiteral("d"), QStringLiteral("new"));
            settings.setValue(QStringLiteral("g/same"), true);
        }
        EXPECT_EQ(userSettings().value(QStringLiteral("a")).toInt(), 10);
        EXPECT_EQ(QSettings(userSettingsFile(), QSettings::IniFormat).value("a").toInt(), 1)
            << "the store waits";
        EXPECT_FALSE(deferred.finish(false));
        ASSERT_TRUE(deferred.active());

        ASSERT_TRUE(QFile::remove(lockPath()));
        {
            // Another writer, once the lock is free.
            QSettings store(userSettingsFile(), QSettings::IniFormat);
            store.setValue(QStringLiteral("c"), 30);
            store.setValue(QStringLiteral("g/same"), false);
        }
        EXPECT_TRUE(deferred.finish(false));
        EXPECT_FALSE(deferred.active());
    }
    const QSettings store(userSettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(store.value(QStringLiteral("a")).toInt(), 10);
    EXPECT_FALSE(store.contains(QStringLiteral("b")));
    EXPECT_EQ(store.value(QStringLiteral("c")).toInt(), 30);
    EXPECT_EQ(store.value(QStringLiteral("d")).toString(), QStringLiteral("new"));
    EXPECT_EQ(store.value(QStringLiteral("g/same")).toString(), QStringLiteral("false"))
        << "a value the program wrote unchanged is not written";
    EXPECT_EQ(userSettings().value(QStringLiteral("c")).toInt(), 30) << "the store is used again";
    EXPECT_FALSE(QFile::exists(lockPath()));
}

} // namespace
