#pragma once

#include "renderer/bands/kvbandrenderer.h"

// The bank-change marker of the editing view: a small red square that can be clicked.
class KVBankChangeBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int elementWidth() override { return 4; }
    int elementHeight() override { return 4; }
    int laneExtent() override { return 4; }
    int laneHeight() override { return 4; }
    void renderBeatElement(BandElement element) override;
};
