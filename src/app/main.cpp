#include "app/korvalin.h"
#include "app/realmain.h"

#include <QLabel>
#include <QMainWindow>

#include <memory>

namespace {

// The command line, kept for the whole run as QApplication requires.
int g_argc = 0;
char** g_argv = nullptr;

// The window shown until the start-up sequence builds the main window.
std::unique_ptr<QMainWindow> g_window;

bool startPlaceholderWindow(Korvalin& app)
{
    g_window = std::make_unique<QMainWindow>();
    g_window->setWindowTitle(QStringLiteral("Plenora Player"));
    auto* label = new QLabel(QObject::tr("No score is open."), g_window.get());
    label->setAlignment(Qt::AlignCenter);
    g_window->setCentralWidget(label);
    g_window->resize(1024, 720);
    g_window->show();
    app.setMainWindow(g_window.get());
    app.setActivationWindow(g_window.get(), true);
    QObject::connect(&app, &SingleApplication::messageReceived, &app,
                     &Korvalin::onMessageFromNewInstance);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { g_window.reset(); });
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    g_argc = argc;
    g_argv = argv;
    return realMain(g_argc, g_argv, startPlaceholderWindow);
}
