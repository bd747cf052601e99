#pragma once

#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"

// The layout core behind a renderer widget, for tests that assert on its state or build systems
// over it. Program code goes through the widget's own calls.
class RendererProbe
{
public:
    static KVRendererImpl* core(const KVRenderer& renderer) { return renderer.m_impl; }
};
