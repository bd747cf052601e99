#include "featurekit/featurehost.h"

namespace {
FeatureHost* g_current = nullptr;
}

FeatureHost::~FeatureHost()
{
    if (g_current == this)
        g_current = nullptr;
}

FeatureHost* FeatureHost::current()
{
    return g_current;
}

void FeatureHost::setCurrent(FeatureHost* host)
{
    g_current = host;
}
