#include "renderer/bands/kvfermatabandrenderer.h"

#include "renderer/glyphid.h"
#include "renderer/kvrendererimpl.h"

#include <algorithm>

int KVFermataBandRenderer::elementHeight()
{
    int height = 0;
    for (int glyph : {Glyph::FermataShort, Glyph::FermataMedium, Glyph::FermataLong})
        height = std::max(height, int(renderer()->glyphInkRect(1.0f, unsigned(glyph)).height()));
    return height;
}
