#pragma once

#include "renderer/bands/kvbandrenderer.h"

#include <QString>

// Whammy-bar dives and raises drawn over their whole length.
class KVWholeWhammyBarBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int laneExtent() override { return 2 * space(); }
    int laneHeight() override { return 8 * space(); }
    // The whammy curve of the element's beat up to the beat that ends it, with its values.
    void renderBeatElement(BandElement element) override;

    // The label of a whammy value in hundredths, without its sign: whole units in digits and
    // the rest in quarters as a fraction character ("1½" for 150); empty below 25.
    static QString valueText(int value);
    // The y of a value in a row whose top is rowTop: +400 at the top, 0 a third of the row
    // down, -800 at the bottom, on a logarithmic scale.
    static double valueY(int value, int rowTop, int space);
};
