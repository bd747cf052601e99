#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Hammer-on and pull-off letters between two beats, one band per string.
class KVHOPOBandRenderer : public KVBandRenderer
{
public:
    KVHOPOBandRenderer(SystemContext* system, int stringIndex);

    int laneExtent() override { return space(); }
    int laneHeight() override;
    void renderBeatElement(BandElement element) override;

    int stringIndex() const { return m_string; }

private:
    int m_string;
};
