/*
 * Runs the program's main in a child process and judges it from outside, by its exit code, its
 * output lines and the files it leaves. Each test makes its own isolated environment, prepares
 * settings or files there, calls runRealMain and then looks at the same places again. Settings are
 * written in a block of their own, so that the QSettings object has flushed them before the child
 * starts, and are read back through a new object afterwards.
 */
#include "isolatedenvironment.h"
#include "os/usersettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One executable plays several parts, chosen by its first argument: "realmain" runs the program's
// main, "sleep" merely stays alive as the installer.
const QString Helper = qEnvironmentVariable("PLENORA_APP_HELPER");

struct HelperRun
{
    // Outside the 0 to 255 a Unix process can end with, so a run that did not start, crashed or
    // timed out is not mistaken for one that ended.
    int exitCode = -1000;
    QStringList lines;
    QString errors;
};

// Runs the real main in the helper with the boxes answered as `answers` says.
HelperRun runRealMain(const IsolatedEnvironment& env, const QString& answers,
                      bool loadSettings = false)
{
    QProcess process;
    QProcessEnvironment vars = env.environment();
    vars.insert(QStringLiteral("PLENORA_TEST_ANSWERS"), answers);
    if (loadSettings)
        vars.insert(QStringLiteral("PLENORA_TEST_LOAD_SETTINGS"), QStringLiteral("1"));
    process.setProcessEnvironment(vars);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A start that reads something endless fails here rather than filling the machine's memory
    // (the sanitizers reserve more address space than this for themselves).
    process.setChildProcessModifier([] {
        // The modifier runs in the child between fork and exec, so the test process keeps its own
        // limits. The cast comes before the shift because 2 << 30, which is 2 GiB, does not fit a
        // 32-bit int.
        const rlimit limit{rlim_t(2) << 30, rlim_t(2) << 30};
        ::setrlimit(RLIMIT_AS, &limit);
    });
#endif
    process.start(Helper, {QStringLiteral("realmain")});
    HelperRun run;
    // On a time-out the default result is returned, and the destructor of `process` kills the
    // child that is still running.
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // Without the empty parts, "started\n" gives exactly one entry, which lets the tests compare
    // the whole list and so notice any extra box or line.
    run.lines = QString::fromUtf8(process.readAllStandardOutput())
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Each answer is used up by one box: "abort" ends the start at the first box, while
// "retry,retry,abort" has the installer looked for again twice and so shows three.
TEST(RealMainTest, WaitsForTheInstallerUntilTheUserGivesUp)
{
    const QString box = QStringLiteral(
        "box:ZU Virevurod is running|ZU Virevurod must be closed to install the updates. Please "
        "close ZU Virevurod to go on with the update.");
    struct Case
    {
        const char* answers;
        int boxes;
    };
    for (const Case& c : {Case{"abort", 1}, Case{"retry,retry,abort", 3}}) {
        SCOPED_TRACE(c.answers);
        IsolatedEnvironment env;
        {
            // The installer is found by its executable name; here a sleeping helper plays it.
            QSettings stored(env.settingsFile(), QSettings::IniFormat);
            stored.setValue(QStringLiteral("updater/processName"), QFileInfo(Helper).fileName());
            // A start that loads its settings replaces this missing style, as
            // LoadedSettingsAreWrittenBackAtTheEnd shows; finding it unchanged below therefore
            // proves that nothing was written.
            stored.setValue(QStringLiteral("Default style"), QStringLiteral("/gone.kvs"));
        }
        QProcess installer;
        installer.start(Helper, {QStringLiteral("sleep"), QStringLiteral("20000")});
        ASSERT_TRUE(installer.waitForStarted());

        // The installer is killed only after this returns, so the waiting can end through the
        // answers but not because the installer went away.
        const HelperRun run = runRealMain(env, QString::fromLatin1(c.answers));
        installer.kill();
        installer.waitForFinished();

        EXPECT_EQ(run.exitCode, 255) << "-1 as a process exit code";
        EXPECT_FALSE(run.lines.contains(QStringLiteral("started")));
        EXPECT_EQ(run.lines.count(box), c.boxes) << run.lines.join(QLatin1Char('\n')).toStdString();
        const QSettings stored(env.settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(stored.value(QStringLiteral("Default style")).toString(),
                  QStringLiteral("/gone.kvs"))
            << "nothing is written back when the settings were never loaded";
    }
}

// The updater folder must go with all it holds, but the removal must not follow the link in it:
// the file outside has to survive, and so does the parent folder.
TEST(RealMainTest, StartsAfterClearingTheUpdaterFolder)
{
    IsolatedEnvironment env;
    const QString root =
        env.path("tmp") + QStringLiteral("/plenora-player-%1").arg(qulonglong(::geteuid()));
    const QString updater = root + QStringLiteral("/Velmora Music/Plenora Player/Updater");
    const QString outside = env.path("home") + QStringLiteral("/precious.txt");
    // A file inside a subfolder makes the removal recurse; removing an empty folder would not be
    // enough.
    QDir().mkpath(updater + QStringLiteral("/package"));
    QFile(updater + QStringLiteral("/package/setup.bin")).open(QIODevice::WriteOnly);
    QFile(outside).open(QIODevice::WriteOnly);
    QFile::link(outside, updater + QStringLiteral("/link"));

    const HelperRun run = runRealMain(env, QString());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, QStringList{QStringLiteral("started")}) << "no box on a normal start";
    EXPECT_FALSE(QFileInfo::exists(updater));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Velmora Music/Plenora Player")).isDir());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(env.path("data") + QStringLiteral("/Plenora Player")).isDir());
}

// With loading asked for, values that name missing files come back replaced: the style by the
// built-in one, the template by nothing.
TEST(RealMainTest, LoadedSettingsAreWrittenBackAtTheEnd)
{
    IsolatedEnvironment env;
    {
        QSettings stored(env.settingsFile(), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Default style"), QStringLiteral("/gone.kvs"));
        stored.setValue(QStringLiteral("Default template"), QStringLiteral("gone.kvt"));
    }
    const HelperRun run = runRealMain(env, QString(), true);
    EXPECT_EQ(run.exitCode, 0);
    const QSettings stored(env.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Default style")).toString(),
              QStringLiteral(":/styles/Classic Style.kvs"));
    // Holds both for an empty stored value and for a key that is absent.
    EXPECT_EQ(stored.value(QStringLiteral("Default template")).toString(), QString());
}

} // namespace

// A damaged settings file (far larger than any the program writes) would be read whole at the
// first use and stall the start: it is moved aside, kept as it was, and the program starts.
TEST(RealMainTest, ADamagedSettingsFileIsSetAsideAndTheProgramStarts)
{
    IsolatedEnvironment env;
    {
        QSettings stored(env.settingsFile(), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Default style"), QStringLiteral("/gone.kvs"));
    }
    QFile file(env.settingsFile());
    // ReadWrite keeps the stored content, where WriteOnly alone would truncate it. The file then
    // grows to one byte over the limit, the smallest size beyond what is accepted.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(MaxUserSettingsFileSize + 1));
    file.close();

    const HelperRun run = runRealMain(env, QString());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, QStringList{QStringLiteral("started")});
    const QFileInfo aside(env.settingsFile() + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.isFile());
    EXPECT_EQ(aside.size(), MaxUserSettingsFileSize + 1);
    // The size of a file that does not exist is 0, so this holds whether or not the start made a
    // new settings file.
    EXPECT_LE(QFileInfo(env.settingsFile()).size(), MaxUserSettingsFileSize);
}

// The settings lock's path holds what cannot be a lock (it would be retried for ever, block on
// open, or be read for ever), or an empty lock just made: the program starts, its settings are
// written back at the end without waiting the half minute a writer gives an empty lock, and what
// was there is moved aside as it was, with a message.
TEST(RealMainTest, ALockPathThatCannotBeALockIsSetAsideAndTheProgramStarts)
{
    struct Case
    {
        const char* name;
        // Puts the object at the lock's path and returns whether that worked; a false ends the
        // test before the program is run.
        std::function<bool(const QString& lock, const IsolatedEnvironment& env)> make;
        mode_t kept; // the type of what is moved aside; 0: nothing is
    };
    const Case cases[] = {
        {"a folder",
         [](const QString& lock, const IsolatedEnvironment&) {
             return QDir().mkpath(lock + QStringLiteral("/inside"));
         },
         S_IFDIR},
        {"a named pipe",
         [](const QString& lock, const IsolatedEnvironment&) {
             return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0;
         },
         S_IFIFO},
        {"a link to an endless device",
         [](const QString& lock, const IsolatedEnvironment&) {
             return QFile::link(QStringLiteral("/dev/zero"), lock);
         },
         S_IFLNK},
        {"a link to nothing",
         [](const QString& lock, const IsolatedEnvironment& env) {
             return QFile::link(env.path("home") + QStringLiteral("/gone"), lock);
         },
         S_IFLNK},
        {"an empty lock just made",
         [](const QString& lock, const IsolatedEnvironment&) {
             // The temporary QFile closes at the end of the statement and leaves a file of 0 bytes
             // with a fresh modification time.
             return QFile(lock).open(QIODevice::WriteOnly);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedEnvironment env;
        {
            QSettings stored(env.settingsFile(), QSettings::IniFormat);
            stored.setValue(QStringLiteral("Default style"), QStringLiteral("/gone.kvs"));
        }
        const QString lock = env.settingsFile() + QStringLiteral(".lock");
        ASSERT_TRUE(c.make(lock, env));

        // Settings have to be loaded here, since otherwise nothing is written back at the end and
        // the replaced style could not show that writing worked.
        const HelperRun run = runRealMain(env, QString(), true);
        // runRealMain gives up after 15 seconds, so a start that sat out the half minute for an
        // empty lock would fail here with -1000.
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.lines, QStringList{QStringLiteral("started")});
        const QSettings stored(env.settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(stored.value(QStringLiteral("Default style")).toString(),
                  QStringLiteral(":/styles/Classic Style.kvs"))
            << "the settings are written back";
        // exists() follows links and is false for one that points to nothing, so isSymLink() is
        // needed to notice a link left behind.
        EXPECT_FALSE(QFileInfo(lock).exists() || QFileInfo(lock).isSymLink());

        const QString aside = lock + QStringLiteral(".damaged");
        struct stat st = {};
        if (c.kept == 0) {
            // The empty lock is simply gone: no copy is set aside and no message mentions it.
            EXPECT_NE(::lstat(QFile::encodeName(aside).constData(), &st), 0);
            EXPECT_FALSE(run.errors.contains(QStringLiteral("settings lock")))
                << run.errors.toStdString();
            continue;
        }
        // lstat looks at the link itself; stat would follow it and report the device, or fail for
        // the link to nothing.
        EXPECT_EQ(::lstat(QFile::encodeName(aside).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kept);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("was not a lock file and has been moved to "
                                                       "\"%1\"")
                                            .arg(aside)))
            << run.errors.toStdString();
        // The folder is moved with its content, not made anew under the other name.
        if (c.kept == S_IFDIR) {
            EXPECT_TRUE(QFileInfo(aside + QStringLiteral("/inside")).isDir());
        }
    }
}
