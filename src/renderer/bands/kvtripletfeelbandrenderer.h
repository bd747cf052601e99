#pragma once

#include "renderer/bands/kvbandrenderer.h"

// The triplet-feel indication of a bar.
class KVTripletFeelBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int elementWidth() override;
    int elementHeight() override;
    int laneExtent() override { return elementWidth(); }
    int laneHeight() override { return elementHeight(); }
    void renderBarElement(KVPainter* painter, int x, int y, int width, int height, int bar,
                          int staff, int data) override;

    // The glyph of a feel type 0 to 6, -1 for any other.
    static int feelGlyph(int type);
};
