#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Pickup labels and the pickup marker above a beat.
class KVPickupBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int laneHeight() override;
    void renderBeatElement(BandElement element) override;
};
