/*
 * Answers which note lies nearest before or after a bar from tables filled on demand for each
 * track and staff. Looking back extends a running table bar by bar; looking ahead walks to the
 * next note and records it for the bars passed. The tables hold plain pointers to the score's
 * beats, so they must be dropped before the next query when those beats change.
 */
#include "renderer/interfaces/nearestnotebeats.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/track.h"
#include "kv/voice.h"

#include <algorithm>

NearestNoteBeats::Line* NearestNoteBeats::line(const kv::Bar* bar, int voice)
{
    const kv::Track* track = bar ? bar->parentTrack() : nullptr;
    if (!track || voice < 0 || voice >= kv::Bar::VoiceCount)
        return nullptr;
    // Creates the entry on first use; map nodes don't move, so the pointer stays valid until
    // clear.
    return &m_lines[{track->index(), bar->staffIndex()}];
}

const kv::Beat* NearestNoteBeats::lastBefore(const kv::Bar* bar, int voice, Walk walk)
{
    Line* l = line(bar, voice);
    if (!l)
        return nullptr;
    std::vector<Before>& before = l->before;
    if (before.empty())
        before.push_back(Before{});
    const kv::Track* track = bar->parentTrack();
    const size_t wanted = size_t(std::max(0, bar->index()));
    while (before.size() <= wanted) {
        // The last entry, before[b], lacks only bar b to become before[b + 1]. Asking for bar 3 on
        // a fresh table scans bars 0, 1 and 2.
        const int b = int(before.size()) - 1;
        Before next = before.back();
        if (const kv::Bar* earlier = track->bar(b, bar->staffIndex())) {
            ++m_barsScanned;
            for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
                const kv::Voice* beats = earlier->voice(v);
                for (int i = 0; beats && i < beats->beatCount(); ++i) {
                    const kv::Beat* beat = beats->beat(i);
                    if (beat->isRest())
                        continue;
                    // Later beats overwrite earlier ones, so the bar's last note wins; a grace
                    // beat leaves the second half alone.
                    next[size_t(v)] = beat;
                    if (!beat->isGraced())
                        next[size_t(4 + v)] = beat;
                }
            }
        }
        before.push_back(next);
    }
    return before[wanted][size_t(walk == SkipGraces ? 4 + voice : voice)];
}

const kv::Beat* NearestNoteBeats::firstAfter(const kv::Bar* bar, int voice)
{
    Line* l = line(bar, voice);
    if (!l)
        return nullptr;
    const kv::Track* track = bar->parentTrack();
    const int staff = bar->staffIndex();
    std::vector<After>& after = l->after[size_t(voice)];
    const int count = track->barCount();
    if (after.size() < size_t(count))
        after.resize(size_t(count));
    // Walk on until a bar with a note or an answer already known, then give every bar passed
    // that answer: each bar is walked over once.
    int b = std::max(0, bar->index());
    if (b >= count)
        return nullptr;
    const int first = b;
    const kv::Beat* found = nullptr;
    for (; b < count; ++b) {
        // With notes only in bar 4, asking for bar 1 fills bars 1 to 3; asking for bar 0 then
        // looks into bar 1 and stops at its known answer.
        if (after[size_t(b)].known) {
            found = after[size_t(b)].beat;
            break;
        }
        const kv::Bar* next = track->bar(b + 1, staff);
        const kv::Voice* beats = next ? next->voice(voice) : nullptr;
        if (next)
            ++m_barsScanned;
        for (int i = 0; beats && i < beats->beatCount() && !found; ++i) {
            if (!beats->beat(i)->isRest())
                found = beats->beat(i);
        }
        if (found || !next)
            break;
    }
    // A null result is stored as known too, so rests at the end of the score aren't walked again.
    for (int p = first; p <= std::min(b, count - 1); ++p)
        after[size_t(p)] = {found, true};
    return found;
}

void NearestNoteBeats::invalidateFrom(int first)
{
    // before[first] covers only bars below first, so it stays: first = 3 keeps entries 0 to 3.
    const size_t keep = size_t(std::max(0, first) + 1);
    for (auto& [key, l] : m_lines) {
        if (l.before.size() > keep)
            l.before.resize(keep);
        // A bar's next note may lie in any later bar: every answer after is dropped.
        for (std::vector<After>& after : l.after)
            after.clear();
    }
}

// Needed when tracks or staves are renumbered, because the tables are keyed by those indexes.
void NearestNoteBeats::clear()
{
    m_lines.clear();
}
