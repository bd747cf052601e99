// The main of the tests that run the web engine: headless, without the sandbox when run as
// root, with shared OpenGL contexts asked for before the application object exists.

#include "support/webenginesandbox.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plenora Player"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
