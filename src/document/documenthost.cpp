#include "document/documenthost.h"

namespace {
DocumentHost* g_current = nullptr;
}

DocumentHost::~DocumentHost()
{
    if (g_current == this)
        g_current = nullptr;
}

DocumentHost* DocumentHost::current()
{
    return g_current;
}

void DocumentHost::setCurrent(DocumentHost* host)
{
    g_current = host;
}
