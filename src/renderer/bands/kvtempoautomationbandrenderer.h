#pragma once

#include "renderer/bands/kvbandrenderer.h"

#include <QString>

#include <vector>

namespace kv {
class Automation;
class MasterTrack;
} // namespace kv

// Tempo changes above the first staff of a system, with their ramps.
class KVTempoAutomationBandRenderer : public KVBandRenderer
{
public:
    using KVBandRenderer::KVBandRenderer;

    int laneExtent() override { return 3 * space(); }
    int laneHeight() override;
    // Draws the whole system's tempo changes when bar is the system's first bar.
    void renderBarElement(KVPainter* painter, int x, int y, int width, int height, int bar,
                          int staff, int data) override;

    // The tempo automations that bear on bars first..last: from the last one before first (the
    // first one when there is none) through the first one after last.
    static std::vector<const kv::Automation*> automationsAround(const kv::MasterTrack& track,
                                                                int barCount, int first, int last);
    // More than one automation and one of them differs from the first in value, unit or text.
    static bool tempoChanges(const std::vector<const kv::Automation*>& automations);
    // True when the band puts ink in bars first..last: a visible tempo mark inside them (the
    // score's initial tempo aside, which the global tempo mark shows) or a visible gradual change
    // running through them. Between two marks of other systems the band would stay blank.
    static bool drawsInBars(const std::vector<const kv::Automation*>& automations, int first,
                            int last);
    // A tempo value times this gives values comparable across units (0 for an unknown unit).
    static float unitFactor(int unit);
    // "= 120" or "= 120 text".
    static QString labelText(const kv::Automation& automation);

private:
    // The note of the automation's unit with its stem, flag or dot, then its label.
    void drawLabel(KVPainter* painter, const kv::Automation& automation, int ax, int yb);
};
