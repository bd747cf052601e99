#pragma once

#include "renderer/bands/kvwavebandrenderer.h"

// The trill sign followed by a wavy line over consecutive beats.
class KVTrillBandRenderer : public KVWaveBandRenderer
{
public:
    KVTrillBandRenderer(SystemContext* system, float period, float amplitude, float joint);

    int laneHeight() override;
    void endBand(KVPainter* painter) override;
    void renderBeatElement(BandElement element) override;
};
