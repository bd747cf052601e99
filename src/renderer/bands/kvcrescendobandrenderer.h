#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Crescendo and decrescendo hairpins over consecutive beats.
class KVCrescendoBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int laneHeight() override { return int(float(space()) * 1.6f); }
    void beginBand(KVPainter* painter) override;
    void endBand(KVPainter* painter) override;
    void nextElement(KVPainter*) override { ++m_run.count; }
    void renderBeatElement(BandElement element) override;

private:
    void drawRun(KVPainter* painter);

    BandRun m_run;
    // 0 none, 1 crescendo, 2 decrescendo, 3 crescendo then decrescendo.
    int m_type = 0;
};
