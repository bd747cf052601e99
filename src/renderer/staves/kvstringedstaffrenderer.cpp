#include "renderer/staves/kvstringedstaffrenderer.h"

KVStringedStaffRenderer::KVStringedStaffRenderer(KVScoreSystem* system)
    : KVStandardNotationRenderer(system)
{
}

KVStringedStaffRenderer::~KVStringedStaffRenderer() = default;

int KVStringedStaffRenderer::staffKind() const
{
    return 3;
}
