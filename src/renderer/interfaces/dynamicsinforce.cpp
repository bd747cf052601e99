/*
 * Works out which dynamic each voice carries into a bar by walking the earlier bars once and
 * caching the result per track and staff. atBarStart extends the cache up to the bar asked for;
 * invalidateFrom cuts it back after a change, and the next query refills it from there.
 */
#include "renderer/interfaces/dynamicsinforce.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/track.h"
#include "kv/voice.h"

#include <algorithm>

bool DynamicsInForce::setsLevel(const kv::Beat* beat)
{
    return beat && !beat->isGraced() && (!beat->isRest() || beat->isDynamicWritten());
}

int DynamicsInForce::greatestAt(const kv::Bar* bar, const utils::rational& offset)
{
    int greatest = 0;
    for (const kv::Beat* beat : bar->findBeatAtDrawingOffset(offset)) {
        if (setsLevel(beat))
            greatest = std::max(greatest, beat->dynamic());
    }
    return greatest;
}

int DynamicsInForce::atBarStart(const kv::Bar* bar, int voice)
{
    const kv::Track* track = bar ? bar->parentTrack() : nullptr;
    if (!track || voice < 0 || voice >= kv::Bar::VoiceCount)
        return 0;
    std::vector<Values>& values = m_lines[{track->index(), bar->staffIndex()}];
    if (values.empty())
        values.push_back(Values{});
    const size_t wanted = size_t(std::max(0, bar->index()));
    while (values.size() <= wanted) {
        // The last cached entry is the start of bar b, and reading bar b yields the start of b +
        // 1. Asking for bar 2 on a new line reads bars 0 and 1.
        const int b = int(values.size()) - 1;
        // Voices without a new dynamic, or a bar that is not found, carry the old values on.
        Values next = values.back();
        if (const kv::Bar* before = track->bar(b, bar->staffIndex())) {
            for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
                const kv::Voice* line = before->voice(v);
                for (int i = 0; line && i < line->beatCount(); ++i) {
                    if (line->beat(i)->isGraced())
                        continue;
                    // The level comes from all voices at this offset, so even a plain rest here
                    // takes on another voice's dynamic. Later beats overwrite earlier ones, and 0
                    // changes nothing.
                    if (const int g = greatestAt(before, line->drawingOffsetOf(i)))
                        next[size_t(v)] = g;
                }
            }
        }
        values.push_back(next);
        ++m_barsComputed;
    }
    return values[wanted][size_t(voice)];
}

void DynamicsInForce::invalidateFrom(int first)
{
    // The start of bar `first` depends only on earlier bars, so it stays: 3 keeps entries 0 to 3.
    const size_t keep = size_t(std::max(0, first) + 1);
    for (auto& [key, values] : m_lines) {
        if (values.size() > keep)
            values.resize(keep);
    }
}

void DynamicsInForce::clear()
{
    m_lines.clear();
}
