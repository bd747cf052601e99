#include "app/korvalin.h"
#include "app/realmain.h"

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
    // The online library's web view needs OpenGL contexts shared before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return realMain(g_argc, g_argv, [](Korvalin& app) { return app.start(); });
}
