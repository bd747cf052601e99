#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Whammy-bar dives and raises drawn over their whole length.
class KVWholeWhammyBarBandRenderer : public KVBandRenderer
{
public:
    int laneExtent() override { return 2 * space(); }
    int laneHeight() override { return 8 * space(); }
};
