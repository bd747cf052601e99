#pragma once

#include "renderer/bands/kvbandrenderer.h"

// One music-font glyph per beat or bar: fingerings, pick strokes, slides, rasgueado, ornaments,
// dynamics, let ring throughout, free time.
class KVFontElementBandRenderer : public KVBandRenderer
{
public:
    KVFontElementBandRenderer(SystemContext* system, int glyph, int mode);

    int elementWidth() override;
    int elementHeight() override;
    int laneExtent() override { return elementWidth(); }
    int laneHeight() override { return elementHeight(); }
    void renderBeatElement(BandElement element) override;
    void renderBarElement(KVPainter* painter, int x, int y, int width, int height, int bar,
                          int staff, int data) override;

    int glyph() const { return m_glyph; }
    // 0, or BandBetweenBeatsMode.
    int mode() const { return m_mode; }

private:
    int m_glyph;
    int m_mode;
};
