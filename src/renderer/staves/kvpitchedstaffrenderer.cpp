/*
 * Specialises the standard notation renderer with its staff kind and a mapping from left-hand
 * finger numbers to glyphs.
 */
#include "renderer/staves/kvpitchedstaffrenderer.h"

#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <algorithm>

KVPitchedStaffRenderer::KVPitchedStaffRenderer(SystemContext* system)
    : KVStandardNotationRenderer(system)
{
}

KVPitchedStaffRenderer::~KVPitchedStaffRenderer() = default;

StaffKind KVPitchedStaffRenderer::staffKind() const
{
    return PitchedStaff;
}

int KVPitchedStaffRenderer::leftFingeringGlyph(int finger) const
{
    switch (finger) {
    case 1:
        return Glyph::Fingering_1;
    case 2:
        return Glyph::Fingering_2;
    case 3:
        return Glyph::Fingering_3;
    case 4:
        return Glyph::Fingering_4;
    case 5:
        return Glyph::Fingering_5;
    // Finger 6 selects the 0 glyph; 0 itself, like other values outside 1 to 6, gives
    // Glyph::missing.
    case 6:
        return Glyph::Fingering_0;
    default:
        return Glyph::missing;
    }
}

int KVPitchedStaffRenderer::rightFingeringGlyph(int finger) const
{
    // The class qualifier is needed: an unqualified call would re-enter this method without end.
    return KVStaffRenderer::rightFingeringGlyph(finger);
}
