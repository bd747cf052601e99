#include "app/korvalin.h"
#include "app/realmain.h"

namespace {

// The command line, kept for the whole run as QApplication requires.
int g_argc = 0;
char** g_argv = nullptr;

} // namespace

int main(int argc, char* argv[])
{
    g_argc = argc;
    g_argv = argv;
    return realMain(g_argc, g_argv, [](Korvalin& app) { return app.start(); });
}
