#pragma once

#include "renderer/bands/kvbandrenderer.h"

// The bracket of alternate endings with its numbers.
class KVAlternateEndingsRenderer : public KVBandRenderer
{
public:
    int elementHeight() override { return 3 * space(); }
    int laneHeight() override { return 2 * space(); }
};
