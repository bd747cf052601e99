#include "renderer/bands/kvtempoautomationbandrenderer.h"

#include "kv/automation.h"
#include "kv/mastertrack.h"
#include "renderer/kvrendererimpl.h"

#include <algorithm>

int KVTempoAutomationBandRenderer::laneHeight()
{
    return std::max(4 * space(), renderer()->font(Tempo, 1.0f).pixelSize());
}

std::vector<const kv::Automation*>
KVTempoAutomationBandRenderer::automationsAround(const kv::MasterTrack& track, int barCount,
                                                 int first, int last)
{
    const std::vector<kv::Automation*> all =
        track.automations(0, barCount - 1, kv::Automation::Tempo);
    if (all.empty())
        return {};
    size_t begin = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i]->index() < first)
            begin = i;
    }
    size_t end = all.size() - 1;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i]->index() > last) {
            end = i;
            break;
        }
    }
    return {all.begin() + std::ptrdiff_t(begin), all.begin() + std::ptrdiff_t(end) + 1};
}

bool KVTempoAutomationBandRenderer::tempoChanges(
    const std::vector<const kv::Automation*>& automations)
{
    if (automations.size() < 2)
        return false;
    const kv::Automation& first = *automations.front();
    for (const kv::Automation* other : automations) {
        if (other->unit() != first.unit() || other->text() != first.text() ||
            other->value() != first.value())
            return true;
    }
    return false;
}
