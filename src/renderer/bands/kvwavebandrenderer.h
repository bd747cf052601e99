#pragma once

#include "renderer/bands/kvbandrenderer.h"

// A band of waves over a run of consecutive beats (trills, vibratos): the wave's period,
// amplitude and joint in staff spaces, and the run being drawn.
class KVWaveBandRenderer : public KVBandRenderer
{
public:
    KVWaveBandRenderer(SystemContext* system, float period, float amplitude, float joint)
        : KVBandRenderer(system), m_period(period), m_amplitude(amplitude), m_joint(joint)
    {
    }

    int laneExtent() override { return int(m_period * 2.0f * float(space())); }
    void beginBand(KVPainter*) override { m_run.reset(); }
    void nextElement(KVPainter*) override { ++m_run.count; }

    float period() const { return m_period; }
    float amplitude() const { return m_amplitude; }
    float joint() const { return m_joint; }

protected:
    float m_period;
    float m_amplitude;
    float m_joint;
    BandRun m_run;
};
