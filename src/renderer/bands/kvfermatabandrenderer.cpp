/*
 * Draws a bar's fermatas in one row, either above the staff or mirrored below it. The element's
 * data selects which signs belong to the row and whether the bar shows a bar rest; the signs
 * themselves come from the master bar, so the staves share them.
 */
#include "renderer/bands/kvfermatabandrenderer.h"

#include "kv/masterbar.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <algorithm>

int KVFermataBandRenderer::elementHeight()
{
    int height = 0;
    // The tallest of the three upright signs sets the height, whichever signs the bars really
    // have.
    for (int glyph : {Glyph::FermataShort, Glyph::FermataMedium, Glyph::FermataLong})
        height = std::max(height, int(context()->glyphInkRect(1.0f, unsigned(glyph)).height()));
    return height;
}

void KVFermataBandRenderer::renderBarElement(KVPainter* painter, int x, int y, int width, int,
                                             int bar, int staff, int data)
{
    const kv::MasterBar* master = masterBar(bar);
    if (!master)
        return;
    static constexpr int above[] = {Glyph::FermataShort, Glyph::FermataMedium, Glyph::FermataLong};
    static constexpr int below[] = {Glyph::FermataShortMirrored, Glyph::FermataMediumMirrored,
                                    Glyph::FermataLongMirrored};
    const int signs = FermataElement::signs(data);
    // The type is checked before it indexes the glyph tables, which have three entries each.
    for (const kv::MasterBar::FermataInfo& fermata : master->fermatas()) {
        // Above: the signs written above; below: every sign for two voices (1), else those
        // written below (2).
        if (fermata.type < 0 || fermata.type > 2 || (signs == 0 && fermata.below) ||
            (signs == 2 && !fermata.below))
            continue;
        const int glyph = signs != 0 ? below[fermata.type] : above[fermata.type];
        // Only a fermata at the bar's start moves to the rest; others keep their own position.
        if (FermataElement::overBarRest(data) && fermata.position == 0) {
            // Centred over the bar rest, which stands centred between the signatures and the
            // bar's end.
            const int start = x + system()->currentSignatureSpacing();
            const QRectF ink = context()->glyphInkRect(1.0f, unsigned(glyph));
            // With x 100, signatures 20 wide and a width of 180, the centre is (120 + 280) / 2 =
            // 200. Subtracting the ink's own centre puts the ink there, not the glyph's origin.
            const double centre = (start + x + width) / 2.0;
            painter->drawGlyphAt(context(), 1.0f, glyph, int(centre - ink.center().x()), y, false);
            continue;
        }
        // The staff number counts within the system, so the system's first staff is added.
        const int fx =
            context()->xAtPosition(system()->firstStaff() + staff, bar, fermata.position);
        const double ax = context()->glyphLeftAnchor(1.0f, unsigned(glyph)).x();
        painter->drawGlyphAt(context(), 1.0f, glyph, int(fx - ax), y, false);
    }
}
