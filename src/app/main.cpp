#include "app/featurecontext.h"
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "app/realmain.h"
#include "features/plenorafeature.h"
#include "features/standardfeatures.h"

#include <memory>

namespace {

// The command line, kept for the whole run as QApplication requires.
int g_argc = 0;
char** g_argv = nullptr;

// The main window lives until the event loop has ended.
std::unique_ptr<KorvalinWindow> g_window;

bool startMainWindow(Korvalin& app)
{
    g_window = std::make_unique<KorvalinWindow>();
    KorvalinWindow* window = g_window.get();
    insertStandardFeatures(window->featureRegistry(), {}, [window] { window->initialize(); });
    window->setContext(DocumentActive);
    app.setMainWindow(window, [window] { window->updateUi(true); });
    app.setActivationWindow(window, true);
    QObject::connect(&app, &SingleApplication::messageReceived, &app,
                     &Korvalin::onMessageFromNewInstance);
    window->loadWindowProperties();
    window->show();
    if (PlenoraFeature* library = window->feature<PlenoraFeature>())
        library->setPlnViewVisible(true);
    window->setContext(LibraryShown);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { g_window.reset(); });
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    g_argc = argc;
    g_argv = argv;
    return realMain(g_argc, g_argv, startMainWindow);
}
