#pragma once

#include "renderer/staves/kvstandardnotationrenderer.h"

// Standard notation of a pitched track (staff kind 2). Fingers are drawn as digits, plucking
// fingers as their letters.
class KVPitchedStaffRenderer : public KVStandardNotationRenderer
{
public:
    explicit KVPitchedStaffRenderer(SystemContext* system);
    ~KVPitchedStaffRenderer() override;

    StaffKind staffKind() const override;
    // 1 to 5 the digits, 6 the digit 0, other values missing.
    int leftFingeringGlyph(int finger) const override;
    // The plucking fingers p i m a c (1 to 5) in the style's letters, as on any staff.
    int rightFingeringGlyph(int finger) const override;
};
