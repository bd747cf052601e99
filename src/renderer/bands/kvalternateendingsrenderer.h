#pragma once

#include "renderer/bands/kvbandrenderer.h"

#include <QString>

// The bracket of alternate endings with its numbers.
class KVAlternateEndingsRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int elementHeight() override { return 3 * space(); }
    int laneHeight() override { return 2 * space(); }
    void renderBarElement(KVPainter* painter, int x, int y, int width, int height, int bar,
                          int staff, int data) override;

    // "1-3. 5.": the endings of a bar in runs of consecutive numbers.
    static QString label(const kv::MasterBar& bar);
};
