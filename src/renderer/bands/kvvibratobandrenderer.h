#pragma once

#include "renderer/bands/kvwavebandrenderer.h"

// Vibrato waves over consecutive beats, filled or as an outline.
class KVVibratoBandRenderer : public KVWaveBandRenderer
{
public:
    KVVibratoBandRenderer(SystemContext* system, float period, float amplitude, float joint,
                          bool filled);

    int laneHeight() override { return int(m_amplitude * float(space())); }
    void endBand(KVPainter* painter) override;
    void renderBeatElement(BandElement element) override;

    bool filled() const { return m_filled; }

private:
    bool m_filled;

    // Just before the beat after the element, else the end of its bar.
    int elementEnd(const BandElement& element) const;
};
