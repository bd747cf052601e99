#include "features/displayhost.h"

namespace {
DisplayHost* g_current = nullptr;
}

DisplayHost::~DisplayHost()
{
    if (g_current == this)
        g_current = nullptr;
}

DisplayHost* DisplayHost::current()
{
    return g_current;
}

void DisplayHost::setCurrent(DisplayHost* host)
{
    g_current = host;
}
