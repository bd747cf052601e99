#pragma once

#include "renderer/bands/kvfontelementbandrenderer.h"

#include <vector>

// A fingering lane: one finger's glyph per beat, or two fingers joined (FingeringWord): a
// substitution as "2-3", an alternative as "2(3)".
class KVFingeringBandRenderer : public KVFontElementBandRenderer
{
public:
    KVFingeringBandRenderer(SystemContext* system, int glyph);

    std::pair<int, int> elementSpan(int data) override;
    void renderBeatElement(BandElement element) override;

private:
    // The pieces of a joined pair from left to right: glyph, scale and left edge relative to
    // the pair's left; the hyphen of a substitution as a glyph of -1.
    struct Piece
    {
        int glyph;
        float scale;
        double left;
        double width;
    };
    std::vector<Piece> pieces(int data);
};
