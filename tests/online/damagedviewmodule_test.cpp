// The player beside a library view module cut short, as a damaged install leaves it, on a real X
// server (where the loader gets as far as loading the module): it says the module is damaged and
// goes on without the library view.

#include "app/isolatedenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Waits until `done` holds or the process has ended or the time is up.
template <typename Done>
bool waitFor(QProcess& process, Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && process.state() == QProcess::Running && clock.elapsed() < ms)
        process.waitForReadyRead(100);
    return done();
}

TEST(DamagedViewModule, ThePlayerSaysSoAndGoesOn)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    // The program beside its data, with the module cut at 100 kB.
    const QFileInfo player(QStringLiteral(PLENORA_PLAYER));
    const QDir built = player.absoluteDir();
    QTemporaryDir install;
    ASSERT_TRUE(install.isValid());
    const QDir place(install.path());
    ASSERT_TRUE(QFile::copy(player.filePath(), place.filePath(player.fileName())));
    for (const QString& folder : built.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ASSERT_TRUE(QFile::link(built.filePath(folder), place.filePath(folder)));
    QFile module(QStringLiteral(PLENORA_LIBRARY_VIEW_MODULE));
    ASSERT_TRUE(module.open(QIODevice::ReadOnly));
    QFile cut(place.filePath(QFileInfo(module.fileName()).fileName()));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    ASSERT_EQ(cut.write(module.read(100000)), 100000);
    cut.close();

    const IsolatedEnvironment isolated;
    QProcessEnvironment env = isolated.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Nothing leaves the machine.
    for (const char* service :
         {"PLENORA_LIBRARY_SITE", "PLENORA_REDIRECT_SERVER", "PLENORA_UPDATE_SERVICE",
          "PLENORA_SUPPORT_FORM", "PLENORA_SOUNDBANK_SHOP"})
        env.insert(QLatin1String(service), QStringLiteral("http://127.0.0.1:9"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(place.filePath(player.fileName()), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const auto stop = qScopeGuard([&] {
        process.kill();
        process.waitForFinished();
    });
    QByteArray output;
    const auto said = [&] {
        output += process.readAll();
        return output.contains("is damaged");
    };
    EXPECT_TRUE(waitFor(process, said, 60000)) << output.toStdString();
    // Still there a while later.
    waitFor(
        process, [] { return false; }, 3000);
    EXPECT_EQ(process.state(), QProcess::Running)
        << "exit status " << process.exitStatus() << ", code " << process.exitCode() << "\n"
        << output.toStdString();
}

} // namespace
