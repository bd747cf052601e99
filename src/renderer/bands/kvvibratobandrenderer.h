#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Vibrato waves over consecutive beats, filled or as an outline.
class KVVibratoBandRenderer : public KVBandRenderer
{
public:
    KVVibratoBandRenderer(float period, float amplitude, float joint, bool filled);

    int laneExtent() override { return int(m_period * 2.0f * float(space())); }
    int laneHeight() override { return int(m_amplitude * float(space())); }
    void beginBand(KVPainter*) override { m_run.reset(); }
    void endBand(KVPainter* painter) override;
    void nextElement(KVPainter*) override { ++m_run.count; }
    void renderBeatElement(BandElement element) override;

    float period() const { return m_period; }
    float amplitude() const { return m_amplitude; }
    float joint() const { return m_joint; }
    bool filled() const { return m_filled; }

private:
    float m_period;
    float m_amplitude;
    float m_joint;
    bool m_filled;
    BandRun m_run;

    // Just before the beat after the element, else the end of its bar.
    int elementEnd(const BandElement& element) const;
};
