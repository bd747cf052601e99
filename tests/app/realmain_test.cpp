#include "isolatedenvironment.h"
#include "os/usersettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <unistd.h>

namespace {

const QString Helper = qEnvironmentVariable("PLENORA_APP_HELPER");

struct HelperRun
{
    int exitCode = -1000;
    QStringList lines;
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
    process.start(Helper, {QStringLiteral("realmain")});
    HelperRun run;
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.lines = QString::fromUtf8(process.readAllStandardOutput())
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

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
            stored.setValue(QStringLiteral("Default style"), QStringLiteral("/gone.kvs"));
        }
        QProcess installer;
        installer.start(Helper, {QStringLiteral("sleep"), QStringLiteral("20000")});
        ASSERT_TRUE(installer.waitForStarted());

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

TEST(RealMainTest, StartsAfterClearingTheUpdaterFolder)
{
    IsolatedEnvironment env;
    const QString root =
        env.path("tmp") + QStringLiteral("/plenora-player-%1").arg(qulonglong(::geteuid()));
    const QString updater = root + QStringLiteral("/Velmora Music/Plenora Player/Updater");
    const QString outside = env.path("home") + QStringLiteral("/precious.txt");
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
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(MaxUserSettingsFileSize + 1));
    file.close();

    const HelperRun run = runRealMain(env, QString());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, QStringList{QStringLiteral("started")});
    const QFileInfo aside(env.settingsFile() + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.isFile());
    EXPECT_EQ(aside.size(), MaxUserSettingsFileSize + 1);
    EXPECT_LE(QFileInfo(env.settingsFile()).size(), MaxUserSettingsFileSize);
}
