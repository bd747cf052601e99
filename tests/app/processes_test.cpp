/*
 * Checks the lookup of running processes by executable name: a copy of the helper, named after
 * this process's id, must be found while it runs, and neither before nor after.
 */
#include "os/processutils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(ProcessesTest, FindsOtherProcessesByExactExecutableName)
{
    // A copy of the helper under a name of its own: other tests run the helper at the same time.
    QTemporaryDir dir;
    const QString helperName = QStringLiteral("probe-%1").arg(QCoreApplication::applicationPid());
    const QString helper = dir.filePath(helperName);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("PLENORA_APP_HELPER"), helper));
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::ExeOwner);
    const QString ownName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();

    EXPECT_FALSE(isProcessRunning(ownName)) << "this process does not count";
    EXPECT_FALSE(isProcessRunning(helperName));

    QProcess copy;
    copy.start(helper, {QStringLiteral("sleep"), QStringLiteral("20000")});
    ASSERT_TRUE(copy.waitForStarted());
    EXPECT_TRUE(isProcessRunning(helperName));
    // Asked while the copy still runs, so a false answer comes from the comparison itself: other
    // case, one character short, a full path and a null string do not match.
    EXPECT_FALSE(isProcessRunning(helperName.toUpper()));
    EXPECT_FALSE(isProcessRunning(helperName.left(helperName.size() - 1)));
    EXPECT_FALSE(isProcessRunning(helper)) << "a path is not an executable name";
    EXPECT_FALSE(isProcessRunning(QString()));

    copy.kill();
    // Waiting reaps the killed child, which could otherwise still be listed.
    copy.waitForFinished();
    EXPECT_FALSE(isProcessRunning(helperName));
}

} // namespace
