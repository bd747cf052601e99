#pragma once

#include "renderer/staves/kvstandardnotationrenderer.h"

// Standard notation of a pitched track (staff kind 2). Fingerings are drawn as digits.
class KVPitchedStaffRenderer : public KVStandardNotationRenderer
{
public:
    explicit KVPitchedStaffRenderer(SystemContext* system);
    ~KVPitchedStaffRenderer() override;

    StaffKind staffKind() const override;
    // 1 to 5 the digits, 6 the digit 0, other values missing; the same for both hands.
    int leftFingeringGlyph(int finger) const override;
    int rightFingeringGlyph(int finger) const override;
};
