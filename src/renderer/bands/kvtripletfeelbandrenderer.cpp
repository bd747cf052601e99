#include "renderer/bands/kvtripletfeelbandrenderer.h"

#include "renderer/glyphid.h"
#include "renderer/kvrendererimpl.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int feelGlyphs[] = {
    Glyph::noTriplet,           Glyph::tripletFeel8th,    Glyph::tripletFeel16th,
    Glyph::tripletDotted8th,    Glyph::tripletDotted16th, Glyph::tripletScottish8th,
    Glyph::tripletScottish16th,
};

} // namespace

int KVTripletFeelBandRenderer::feelGlyph(int type)
{
    return type >= 0 && type < int(std::size(feelGlyphs)) ? feelGlyphs[type] : -1;
}

int KVTripletFeelBandRenderer::elementWidth()
{
    double width = 0.0;
    for (int glyph : feelGlyphs)
        width = std::max(width, renderer()->glyphBox(1.0f, unsigned(glyph)).width());
    return int(width + 0.5);
}

int KVTripletFeelBandRenderer::elementHeight()
{
    double height = 0.0;
    for (int glyph : feelGlyphs)
        height = std::max(height, renderer()->glyphBox(1.0f, unsigned(glyph)).height());
    return int(height + 0.5);
}
