#pragma once

#include "renderer/staves/kvstandardnotationrenderer.h"

// Standard notation of a stringed track (staff kind 3).
class KVStringedStaffRenderer : public KVStandardNotationRenderer
{
public:
    explicit KVStringedStaffRenderer(SystemContext* system);
    ~KVStringedStaffRenderer() override;

    StaffKind staffKind() const override;
};
