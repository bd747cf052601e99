/*
 * Reserves a lane for volume ramps, which are drawn per ramp rather than per beat.
 */
#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Volume ramps drawn as hairpins.
class KVVolumeAutomationBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int laneExtent() override { return space(); }
    // The hairpin is centred 3.5 spaces down, half of this.
    int laneHeight() override { return 7 * space(); }
    void renderBarElement(KVPainter* painter, int x, int y, int width, int height, int bar,
                          int staff, int data) override;
};
