/*
 * Gives the wah-wah signs a lane one space square, with a single sign drawn per beat element.
 */
#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Wah-wah open and closed signs.
class KVWahWahBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int laneExtent() override { return space(); }
    int laneHeight() override { return space(); }
    void renderBeatElement(BandElement element) override;
};
