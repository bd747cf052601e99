#pragma once

#include "renderer/bands/kvbandrenderer.h"

// Chord diagrams above the beats that carry them.
class KVChordBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int laneExtent() override;
    int laneHeight() override;

    // Width of one diagram: the system's chord size in millimetres of a staff space.
    int diagramWidth() const;

    // The diagram of the chord named on the element's beat, from its track's collection.
    void renderBeatElement(BandElement element) override;
};
