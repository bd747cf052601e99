#pragma once

#include "renderer/bands/kvbandrenderer.h"

// The fermatas of a bar, above the staff or mirrored below it.
class KVFermataBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int elementWidth() override { return space(); }
    int elementHeight() override;
    int laneHeight() override { return elementHeight(); }
    void renderBarElement(KVPainter* painter, int x, int y, int width, int height, int bar,
                          int staff, int data) override;
};
