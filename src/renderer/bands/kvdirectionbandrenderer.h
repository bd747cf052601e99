#pragma once

#include "renderer/bands/kvbandrenderer.h"

// The jump directions of a bar: coda and segno signs on the left, the jumps to them on the
// right, stacked upward.
class KVDirectionBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int elementHeight() override { return laneHeight(); }
    int laneHeight() override;
    void renderBarElement(KVPainter* painter, int x, int y, int width, int height, int bar,
                          int staff, int data) override;

    // The most marks that one column of one bar of the system stacks.
    int stackSize() const;
};
