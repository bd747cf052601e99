#pragma once

#include "renderer/bands/kvbandrenderer.h"

#include <vector>

namespace kv {
class Automation;
class MasterTrack;
} // namespace kv

// Tempo changes above the first staff of a system, with their ramps.
class KVTempoAutomationBandRenderer : public KVBandRenderer
{
public:
    int laneExtent() override { return 3 * space(); }
    int laneHeight() override;

    // The tempo automations that bear on bars first..last: from the last one before first (the
    // first one when there is none) through the first one after last.
    static std::vector<const kv::Automation*> automationsAround(const kv::MasterTrack& track,
                                                                int barCount, int first, int last);
    // More than one automation and one of them differs from the first in value, unit or text.
    static bool tempoChanges(const std::vector<const kv::Automation*>& automations);
};
