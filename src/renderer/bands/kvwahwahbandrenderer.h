#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Wah-wah open and closed signs.
class KVWahWahBandRenderer : public KVBandRenderer
{
public:
    int laneExtent() override { return space(); }
    int laneHeight() override { return space(); }
    void renderBeatElement(BandElement element) override;
};
