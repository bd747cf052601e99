#include "features/openfilehost.h"

namespace {
OpenFileHost* g_current = nullptr;
}

OpenFileHost::~OpenFileHost()
{
    if (g_current == this)
        g_current = nullptr;
}

OpenFileHost* OpenFileHost::current()
{
    return g_current;
}

void OpenFileHost::setCurrent(OpenFileHost* host)
{
    g_current = host;
}
