#include "app/korvalin.h"
#include "app/realmain.h"
#include "online/libraryviewloader.h"
#include "os/tracelog.h"
#include "widgets/boxmessagepresenter.h"

#include <QCoreApplication>

namespace {

// The command line, kept for the whole run as QApplication requires.
int g_argc = 0;
char** g_argv = nullptr;

} // namespace

int main(int argc, char* argv[])
{
    g_argc = argc;
    g_argv = argv;
    applyLoggingRules();
    // Every message box and file dialog of the program is a real one.
    BoxMessagePresenter boxes;
    return realMain(g_argc, g_argv, boxes, [](Korvalin& app) {
        // The online library's view and its web engine are a module beside the program, loaded
        // after the main window is shown.
        LibraryViewLoader::setModuleFile(QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/" PLENORA_LIBRARY_VIEW_MODULE));
        return app.start();
    });
}
