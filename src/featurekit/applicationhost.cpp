#include "featurekit/applicationhost.h"

namespace {
ApplicationHost* g_current = nullptr;
}

ApplicationHost::~ApplicationHost()
{
    if (g_current == this)
        g_current = nullptr;
}

ApplicationHost* ApplicationHost::current()
{
    return g_current;
}

void ApplicationHost::setCurrent(ApplicationHost* host)
{
    g_current = host;
}
