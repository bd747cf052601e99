#include "app/processutils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

TEST(ProcessesTest, FindsOtherProcessesByExactExecutableName)
{
    const QString helper = qEnvironmentVariable("PLENORA_APP_HELPER");
    ASSERT_FALSE(helper.isEmpty());
    const QString helperName = QFileInfo(helper).fileName();
    const QString ownName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();

    EXPECT_FALSE(isProcessRunning(ownName)) << "this process does not count";
    EXPECT_FALSE(isProcessRunning(helperName));

    QProcess copy;
    copy.start(helper, {QStringLiteral("sleep"), QStringLiteral("20000")});
    ASSERT_TRUE(copy.waitForStarted());
    EXPECT_TRUE(isProcessRunning(helperName));
    EXPECT_FALSE(isProcessRunning(helperName.toUpper()));
    EXPECT_FALSE(isProcessRunning(helperName.left(helperName.size() - 1)));
    EXPECT_FALSE(isProcessRunning(helper)) << "a path is not an executable name";
    EXPECT_FALSE(isProcessRunning(QString()));

    copy.kill();
    copy.waitForFinished();
    EXPECT_FALSE(isProcessRunning(helperName));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
