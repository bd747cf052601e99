// The lock of the settings store that a crashed run leaves behind: removed when its process is
// gone (also a zombie not yet reaped), its id is this process's, it names no process and is
// older than a write takes to name itself, or it names another host and is older than a write
// takes; a lock that a running process of this machine holds or is named in, however old, and a
// fresh empty one (a writer about to name itself), are kept. Once removed, the store is written
// at once. While a lock stands, the program's writes never wait for it.
#include "isolatedenvironment.h"
#include "os/deferredusersettings.h"
#include "os/usersettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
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

// The settings' paths are read once per process: the row's own.
void useSettingsRootOf(IsolatedEnvironment& env)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, env.path("config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, env.path("config"));
}

// A child process that only waits until it is killed.
pid_t sleepingChild()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}

// The application object of the tests that run an event loop, made once for the process.
void useApplication()
{
    static int argc = 1;
    static char name[] = "usersettingslock";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Runs the event loop for at most `ms`, until `done`.
void runEvents(int ms, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(ms) && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// How long a thread sleeps in the kernel (a timed sleep, or a wait for a file lock), sampled from
// another thread: what a write that waits for another writer's lock does, unlike code that only
// runs slowly (a sanitizer build, a busy machine) or waits for the disk.
class SleepWatch
{
public:
    explicit SleepWatch(pid_t thread)
        : m_path("/proc/self/task/" + std::to_string(thread) + "/syscall")
    {
        m_thread = std::thread([this] { watch(); });
    }
    ~SleepWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

    qint64 sleptMs() const { return m_sleptNs.load() / 1000000; }
    void reset() { m_sleptNs = 0; }

private:
    bool asleep() const
    {
        std::FILE* file = std::fopen(m_path.c_str(), "r");
        if (!file)
            return false;
        long call = -1;
        const bool read = std::fscanf(file, "%ld", &call) == 1;
        std::fclose(file);
        return read && (call == SYS_nanosleep || call == SYS_clock_nanosleep || call == SYS_flock);
    }

    void watch()
    {
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            // A sample stands for the time since the one before, up to a bound: a watch held up
            // by a busy machine does not count its own delay.
            const auto ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
            last = now;
            if (asleep())
                m_sleptNs += std::min<qint64>(ns, 100 * 1000000);
        }
    }

    const std::string m_path;
    std::atomic<qint64> m_sleptNs{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A lock's content as a writer of this program names itself: process, program, host.
QByteArray namedLock(qint64 pid, const QString& host)
{
    QFile self(QStringLiteral("/proc/self/exe"));
    return QByteArray::number(pid) + '\n' +
           QFile::encodeName(QFileInfo(self.symLinkTarget()).fileName()) + '\n' + host.toUtf8() +
           '\n';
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
        // However long a live writer holds its lock, it is never taken from it.
        {"an old lock its process still holds",
         [] {
             const pid_t pid = lockingChild(true);
             QFile lock(lockPath());
             lock.open(QIODevice::ReadWrite);
             lock.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                              QFileDevice::FileModificationTime);
             return pid;
         },
         false},
        {"an old lock naming a process here that runs",
         [] {
             const pid_t pid = sleepingChild();
             QFile lock(lockPath());
             lock.open(QIODevice::WriteOnly);
             lock.write(namedLock(pid, QSysInfo::machineHostName()));
             lock.flush();
             lock.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                              QFileDevice::FileModificationTime);
             return pid;
         },
         false},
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
// writer changed meanwhile is kept. The copy stays in use: a later change reaches the store the
// same way, and what another writer changed since the last write is kept again.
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
    const auto anotherWriter = [](const char* key, const QVariant& value) {
        QSettings(userSettingsFile(), QSettings::IniFormat).setValue(QLatin1String(key), value);
    };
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
        EXPECT_FALSE(deferred.writeChanges());

        ASSERT_TRUE(QFile::remove(lockPath()));
        anotherWriter("c", 30);
        anotherWriter("g/same", false);
        EXPECT_TRUE(deferred.writeChanges());
        EXPECT_TRUE(deferred.active()) << "the copy stays in use";
        {
            const QSettings store(userSettingsFile(), QSettings::IniFormat);
            EXPECT_EQ(store.value(QStringLiteral("a")).toInt(), 10);
            EXPECT_FALSE(store.contains(QStringLiteral("b")));
            EXPECT_EQ(store.value(QStringLiteral("c")).toInt(), 30);
            EXPECT_EQ(store.value(QStringLiteral("d")).toString(), QStringLiteral("new"));
            EXPECT_EQ(store.value(QStringLiteral("g/same")).toString(), QStringLiteral("false"))
                << "a value the program wrote unchanged is not written";
        }

        anotherWriter("c", 31);
        anotherWriter("a", 12);
        userSettings().setValue(QStringLiteral("e"), 5);
        EXPECT_TRUE(deferred.writeChanges());
        EXPECT_TRUE(deferred.writeChanges()) << "nothing is left";
    }
    const QSettings store(userSettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(store.value(QStringLiteral("e")).toInt(), 5);
    EXPECT_EQ(store.value(QStringLiteral("a")).toInt(), 12) << "written once, not again";
    EXPECT_EQ(store.value(QStringLiteral("c")).toInt(), 31);
    EXPECT_FALSE(store.contains(QStringLiteral("b")));
    EXPECT_EQ(userSettings().value(QStringLiteral("c")).toInt(), 31) << "the store is used again";
    EXPECT_FALSE(QFile::exists(lockPath()));
}

// Qt's own store (where its file dialog keeps its state) is on the copy too: what Qt changed is
// written back at the end, key by key, beside what another Qt program wrote there meanwhile.
TEST(UserSettingsLockTest, QtsOwnStoreKeepsWhatQtChangedOnTheCopy)
{
    IsolatedEnvironment env;
    env.apply();
    const auto qtStore = [] {
        return QSettings(QSettings::UserScope, QStringLiteral("QtProject"));
    };
    const QString qtFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/QtProject.conf");
    QSettings(qtFile, QSettings::IniFormat).setValue(QStringLiteral("FileDialog/viewMode"), "List");
    {
        DeferredUserSettings deferred;
        ASSERT_TRUE(deferred.active());
        EXPECT_NE(qtStore().fileName(), qtFile) << "Qt's store is on the copy";
        EXPECT_EQ(qtStore().value(QStringLiteral("FileDialog/viewMode")).toString(), "List");
        qtStore().setValue(QStringLiteral("FileDialog/viewMode"), QStringLiteral("Detail"));
        QSettings(qtFile, QSettings::IniFormat)
            .setValue(QStringLiteral("Other/program"), QStringLiteral("kept"));
    }
    const QSettings store(qtFile, QSettings::IniFormat);
    EXPECT_EQ(store.value(QStringLiteral("FileDialog/viewMode")).toString(), "Detail");
    EXPECT_EQ(store.value(QStringLiteral("Other/program")).toString(), "kept");
}

// A store that cannot be written (here a folder stands where its file was): the change stays on
// the copy and is named on standard error once, it is tried again with the end, and the end
// names it again as not saved.
TEST(UserSettingsLockTest, AChangeTheStoreCannotTakeIsNamedAndKeptForTheEnd)
{
    IsolatedEnvironment env;
    env.apply();
    {
        QSettings store(userSettingsFile(), QSettings::IniFormat);
        store.setValue(QStringLiteral("a"), 1);
    }
    DeferredUserSettings deferred;
    ASSERT_TRUE(deferred.active());
    ASSERT_TRUE(QFile::remove(userSettingsFile()));
    ASSERT_TRUE(QDir().mkpath(userSettingsFile()));
    userSettings().setValue(QStringLiteral("View/Theme"), QStringLiteral("dark"));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(deferred.writeChanges());
    EXPECT_FALSE(deferred.writeChanges()) << "still not written";
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("View/Theme"), std::string::npos) << errors;
    EXPECT_TRUE(deferred.active());
    EXPECT_EQ(userSettings().value(QStringLiteral("View/Theme")).toString(),
              QStringLiteral("dark"));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(deferred.finish());
    errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("not saved: View/Theme"), std::string::npos) << errors;
    EXPECT_FALSE(deferred.active());
}

// The private copies of the settings left in the runtime or temporary folder by runs that have
// ended are removed; those of running processes, and folders that name no process, stay.
TEST(UserSettingsLockTest, CopiesLeftByRunsThatEndedAreRemoved)
{
    IsolatedEnvironment env;
    env.apply();
    const pid_t live = sleepingChild();
    const pid_t ended = sleepingChild();
    ::kill(ended, SIGKILL);
    ::waitpid(ended, nullptr, 0);
    const QStringList kept = {QStringLiteral("plenora-settings-%1-aaaaaa").arg(live),
                              QStringLiteral("plenora-settings-%1-bbbbbb").arg(::getpid()),
                              QStringLiteral("plenora-settings-cccccc")};
    const QString gone = QStringLiteral("plenora-settings-%1-dddddd").arg(ended);
    // Where copies are made (the runtime folder), and where earlier runs made them.
    const QStringList places = {env.path("run") + QStringLiteral("/plenora-player"),
                                env.path("tmp")};
    for (const QString& place : places) {
        for (const QString& name : kept + QStringList{gone})
            ASSERT_TRUE(QDir(place).mkpath(name + QStringLiteral("/Velmora Music/.hidden")));
    }
    ::chmod(QFile::encodeName(places.first()).constData(), 0700);
    EXPECT_EQ(DeferredUserSettings::removeLeftCopies(), 2);
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        QStringList left =
            QDir(place).entryList({QStringLiteral("plenora-settings-*")}, QDir::Dirs);
        left.sort();
        QStringList expected = kept;
        expected.sort();
        EXPECT_EQ(left, expected);
    }
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
}

// Another writer's lock as it appears while the program runs: made at once, kept until its writer
// lets it go (its process ends, or it removes it), refreshed every half second if asked. Watches
// that a lock it keeps is not removed by anyone else meanwhile. Everything goes after
// HardStopMs, so that a program that waits for the lock ends too.
class ForeignLock
{
public:
    enum Kind
    {
        OtherHost,
        Empty,
        LiveProcess,
        Refreshed
    };
    static constexpr int HardStopMs = 25000;

    ForeignLock(Kind kind, int releaseMs) : m_kind(kind), m_releaseMs(releaseMs)
    {
        if (kind == LiveProcess)
            m_child = sleepingChild();
        QByteArray content;
        if (kind == OtherHost || kind == Refreshed)
            content = "4242\nother-writer\nfar-away-host\n";
        else if (kind == LiveProcess)
            content = namedLock(m_child, QSysInfo::machineHostName());
        const QByteArray path = QFile::encodeName(lockPath());
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            m_made = ::write(fd, content.constData(), size_t(content.size())) == content.size();
            struct stat st = {};
            ::fstat(fd, &st);
            m_inode = st.st_ino;
            ::close(fd);
        }
        m_thread = std::thread([this, path, content] { keep(path, content); });
    }

    ~ForeignLock()
    {
        m_stop = true;
        m_thread.join();
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }

    bool made() const { return m_made; }
    // The lock was removed by someone else while its writer still held it.
    bool takenFromItsWriter() const { return m_taken; }
    void stop() { m_stop = true; }

private:
    void keep(const QByteArray& path, const QByteArray& content)
    {
        QElapsedTimer clock;
        clock.start();
        bool held = true;
        qint64 refreshed = 0;
        while (!m_stop && !clock.hasExpired(HardStopMs)) {
            if (held && m_releaseMs >= 0 && clock.hasExpired(m_releaseMs)) {
                held = false;
                if (m_kind == LiveProcess) {
                    ::kill(m_child, SIGKILL);
                    ::waitpid(m_child, nullptr, 0);
                    m_child = -1;
                } else if (m_kind == Refreshed) {
                    ::unlink(path.constData());
                }
            }
            if (held && (m_kind == LiveProcess || m_kind == Refreshed)) {
                struct stat st = {};
                if (::lstat(path.constData(), &st) != 0 || st.st_ino != m_inode)
                    m_taken = true;
            }
            if (held && m_kind == Refreshed && clock.elapsed() - refreshed >= 500) {
                refreshed = clock.elapsed();
                const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC);
                if (fd >= 0) {
                    (void)!::write(fd, content.constData(), size_t(content.size()));
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::unlink(path.constData());
    }

    const Kind m_kind;
    const int m_releaseMs;
    pid_t m_child = -1;
    ino_t m_inode = 0;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_taken{false};
    std::thread m_thread;
};

// A lock appears while the program runs, with a score open: a command that writes a setting goes
// on at once (the settings move to a copy) and the program never sleeps waiting for the lock, a
// live writer's lock stays until it lets it go, and the change reaches the store once the lock is
// gone. At the end, the wait for the lock is bounded as a whole: what could not be written is
// named. What is bounded is the time the program's thread sleeps, not the time between two turns
// of its event loop, which a sanitizer build on a busy machine stretches past a second.
TEST(UserSettingsLockTest, ALockThatAppearsWhileRunningHoldsUpNoWrite)
{
    useApplication();
    const QString key = QStringLiteral("View/SmoothScrolling");
    struct Case
    {
        const char* name;
        ForeignLock::Kind kind;
        int releaseMs; // when its writer lets it go; -1: never (it goes stale)
        bool atQuit;
        bool written; // the change reaches the store
        // The lock appears just before the write, with no turn of the event loop between.
        bool atOnce = false;
    };
    const Case cases[] = {
        {"another host's fresh lock, menu", ForeignLock::OtherHost, -1, false, true},
        {"empty fresh lock, menu", ForeignLock::Empty, -1, false, true},
        {"a live process here, menu", ForeignLock::LiveProcess, 7000, false, true},
        {"rewritten every 0.5 s, menu", ForeignLock::Refreshed, 3000, false, true},
        {"another host's fresh lock, quit", ForeignLock::OtherHost, -1, true, true},
        {"empty fresh lock, quit", ForeignLock::Empty, -1, true, true},
        {"a live process here, quit", ForeignLock::LiveProcess, 7000, true, true},
        {"rewritten every 0.5 s, quit", ForeignLock::Refreshed, -1, true, false},
        {"another host's fresh lock, just before a menu write", ForeignLock::OtherHost, -1, false,
         true, true},
        {"empty fresh lock, just before a menu write", ForeignLock::Empty, -1, false, true, true},
        {"a live process here, just before a menu write", ForeignLock::LiveProcess, 7000, false,
         true, true},
        {"rewritten every 0.5 s, just before a menu write", ForeignLock::Refreshed, 3000, false,
         true, true},
    };
    SleepWatch sleeps(pid_t(::syscall(SYS_gettid)));
    // The watch sees this thread sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_GE(sleeps.sleptMs(), 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedEnvironment env;
        env.apply();
        useSettingsRootOf(env);
        {
            QSettings store(userSettingsFile(), QSettings::IniFormat);
            store.setValue(QStringLiteral("Kept"), QStringLiteral("as it was"));
        }
        auto deferred = std::make_unique<DeferredUserSettings>();
        QObject owner;
        deferred->watch(&owner);

        // Made before the pings start: forking the live process is the test's own work (slow in
        // a sanitizer build), not the program's.
        ForeignLock lock(c.kind, c.releaseMs);
        ASSERT_TRUE(lock.made());
        sleeps.reset();
        // The event loop's answers: the longest time between two, shown.
        QElapsedTimer sincePing;
        sincePing.start();
        qint64 longestPingMs = 0;
        QTimer ping;
        QObject::connect(&ping, &QTimer::timeout,
                         [&] { longestPingMs = std::max(longestPingMs, sincePing.restart()); });
        ping.start(50);
        const auto run = runEvents;
        qint64 writeSleptMs = 0;
        const auto write = [&] {
            const qint64 before = sleeps.sleptMs();
            userSettings().setValue(key, true);
            writeSleptMs = sleeps.sleptMs() - before;
        };
        if (c.atOnce) {
            write();
        } else {
            run(400, [] { return false; });
            QTimer::singleShot(0, write);
        }
        run(300, [] { return false; });
        EXPECT_LT(writeSleptMs, 500) << "the command's write waited for the lock";

        const auto stored = [&] {
            return QSettings(userSettingsFile(), QSettings::IniFormat).contains(key);
        };
        if (!c.atQuit) {
            run(15000, stored);
            EXPECT_LT(sleeps.sleptMs(), 500) << "a write waited for the lock";
            std::printf("[ %s ] slept %lld ms, longest gap between pings %lld ms\n", c.name,
                        qlonglong(sleeps.sleptMs()), qlonglong(longestPingMs));
        } else {
            EXPECT_LT(sleeps.sleptMs(), 500) << "a write waited for the lock";
            ping.stop();
            testing::internal::CaptureStderr();
            QElapsedTimer quit;
            quit.start();
            deferred.reset();
            const qint64 quitMs = quit.elapsed();
            const std::string errors = testing::internal::GetCapturedStderr();
            lock.stop();
            EXPECT_LT(quitMs, 16000);
            std::printf("[ %s ] quit after %lld ms\n", c.name, qlonglong(quitMs));
            EXPECT_EQ(errors.find("View/SmoothScrolling") != std::string::npos, !c.written)
                << errors;
        }
        EXPECT_EQ(stored(), c.written);
        EXPECT_FALSE(lock.takenFromItsWriter());
        const QSettings store(userSettingsFile(), QSettings::IniFormat);
        EXPECT_EQ(store.value(QStringLiteral("Kept")).toString(), QStringLiteral("as it was"));
        if (c.written) {
            EXPECT_EQ(store.value(key).toString(), QStringLiteral("true"));
        }
        deferred.reset();
    }
}

// Whether or not a lock stands, the program's writes go to its copy; with no lock, each change is
// in the store a moment later, where other programs and the next start read it, and what another
// writer wrote between two changes is kept. Without a runtime or temporary folder to copy to, the
// store is written at once.
TEST(UserSettingsLockTest, WithNoLockAChangeReachesTheStoreInAMoment)
{
    useApplication();
    struct Case
    {
        const char* name;
        bool temporaryFolder;
    };
    const Case cases[] = {{"a copy", true}, {"no runtime or temporary folder", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedEnvironment env;
        env.apply();
        useSettingsRootOf(env);
        if (!c.temporaryFolder) {
            // A file where the runtime and temporary folders should be: nothing can be made in
            // them.
            const QString file = env.path("tmp") + QStringLiteral("/file");
            QFile(file).open(QIODevice::WriteOnly);
            qputenv("TMPDIR", QFile::encodeName(file));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(file));
        }
        {
            QSettings store(userSettingsFile(), QSettings::IniFormat);
            store.setValue(QStringLiteral("Kept"), QStringLiteral("as it was"));
        }
        const auto stored = [](const QString& key) {
            return QSettings(userSettingsFile(), QSettings::IniFormat).value(key).toString();
        };
        {
            DeferredUserSettings deferred;
            EXPECT_EQ(deferred.active(), c.temporaryFolder);
            QObject owner;
            deferred.watch(&owner);
            for (const QString& value : {QStringLiteral("first"), QStringLiteral("second")}) {
                QElapsedTimer clock;
                clock.start();
                userSettings().setValue(QStringLiteral("View/Theme"), value);
                runEvents(10000, [&] { return stored(QStringLiteral("View/Theme")) == value; });
                EXPECT_EQ(stored(QStringLiteral("View/Theme")), value);
                std::printf("[ %s ] in the store after %lld ms\n", c.name,
                            qlonglong(clock.elapsed()));
                QSettings(userSettingsFile(), QSettings::IniFormat)
                    .setValue(QStringLiteral("Other"), value);
                runEvents(300, [] { return false; });
            }
        }
        EXPECT_EQ(stored(QStringLiteral("Kept")), QStringLiteral("as it was"));
        EXPECT_EQ(stored(QStringLiteral("Other")), QStringLiteral("second"));
        EXPECT_EQ(stored(QStringLiteral("View/Theme")), QStringLiteral("second"));
        qputenv("TMPDIR", QFile::encodeName(env.path("tmp")));
    }
}

} // namespace
