/*
 * Inherits its drawing from the standard notation renderer and overrides only the reported staff
 * kind, which tells this staff from others.
 */
#include "renderer/staves/kvstringedstaffrenderer.h"

#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

KVStringedStaffRenderer::KVStringedStaffRenderer(SystemContext* system)
    : KVStandardNotationRenderer(system)
{
}

KVStringedStaffRenderer::~KVStringedStaffRenderer() = default;

StaffKind KVStringedStaffRenderer::staffKind() const
{
    return StringedNotationStaff;
}
