/*
 * Reserves a lane three spaces high for fade figures that are at most two spaces tall.
 */
#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Fade-in, fade-out and swell figures.
class KVFadeInBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int laneExtent() override { return space() * 3 / 2; }
    int laneHeight() override { return 3 * space(); }
    void renderBeatElement(BandElement element) override;
};
