#pragma once

#include "renderer/bands/kvbandrenderer.h"

// The trill sign followed by a wavy line over consecutive beats.
class KVTrillBandRenderer : public KVBandRenderer
{
public:
    KVTrillBandRenderer(float period, float amplitude, float joint);

    int laneExtent() override { return int(m_period * 2.0f * float(space())); }
    int laneHeight() override;
    void beginBand(KVPainter*) override { m_run.reset(); }
    void endBand(KVPainter* painter) override;
    void nextElement(KVPainter*) override { ++m_run.count; }
    void renderBeatElement(BandElement element) override;

    float period() const { return m_period; }
    float amplitude() const { return m_amplitude; }
    float joint() const { return m_joint; }

private:
    float m_period;
    float m_amplitude;
    float m_joint;
    BandRun m_run;
};
