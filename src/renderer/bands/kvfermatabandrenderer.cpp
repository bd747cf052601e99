#include "renderer/bands/kvfermatabandrenderer.h"

#include "kv/masterbar.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/kvrendererimpl.h"

#include <algorithm>

int KVFermataBandRenderer::elementHeight()
{
    int height = 0;
    for (int glyph : {Glyph::FermataShort, Glyph::FermataMedium, Glyph::FermataLong})
        height = std::max(height, int(renderer()->glyphInkRect(1.0f, unsigned(glyph)).height()));
    return height;
}

void KVFermataBandRenderer::renderBarElement(KVPainter* painter, int, int y, int, int, int bar,
                                             int staff, int data)
{
    const kv::MasterBar* master = masterBar(bar);
    if (!master)
        return;
    static constexpr int above[] = {Glyph::FermataShort, Glyph::FermataMedium, Glyph::FermataLong};
    static constexpr int below[] = {Glyph::FermataShortMirrored, Glyph::FermataMediumMirrored,
                                    Glyph::FermataLongMirrored};
    for (const kv::MasterBar::FermataInfo& fermata : master->fermatas()) {
        if (fermata.type < 0 || fermata.type > 2)
            continue;
        const int glyph = data != 0 ? below[fermata.type] : above[fermata.type];
        const int fx =
            renderer()->xAtPosition(system()->firstStaff() + staff, bar, fermata.position);
        const double ax = renderer()->glyphLeftAnchor(1.0f, unsigned(glyph)).x();
        renderer()->drawGlyph(painter, 1.0f, int(fx - ax), y, glyph, false);
    }
}
