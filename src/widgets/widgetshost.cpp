#include "widgets/widgetshost.h"

namespace {
WidgetsHost* g_current = nullptr;
}

WidgetsHost::~WidgetsHost()
{
    if (g_current == this)
        g_current = nullptr;
}

WidgetsHost* WidgetsHost::current()
{
    return g_current;
}

void WidgetsHost::setCurrent(WidgetsHost* host)
{
    g_current = host;
}
