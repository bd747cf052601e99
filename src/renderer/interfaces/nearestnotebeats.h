#pragma once

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace kv {
class Bar;
class Beat;
} // namespace kv

// The nearest beats with notes (rests left out) on either side of a bar, by track, staff and
// voice, crossing bars. A rest asks which notes surround it; without this table every rest of a
// long run of rests would walk the whole run, bar by bar. The answers before a bar are filled
// forward in one pass and those after it backward, each only as far as asked, and kept with the
// layout until a change drops them. GUI thread only.
class NearestNoteBeats
{
public:
    enum Walk
    {
        AnyBeat,
        SkipGraces
    };

    // The last beat of the voice (0..3) before bar's first that is not a rest (and with
    // SkipGraces not a grace beat either); null when there is none.
    const kv::Beat* lastBefore(const kv::Bar* bar, int voice, Walk walk);
    // The first beat of the voice after bar's last that is not a rest; null when there is none.
    const kv::Beat* firstAfter(const kv::Bar* bar, int voice);
    // Answers that depend on bar `first` or later are dropped.
    void invalidateFrom(int first);
    void clear();
    // Bars looked at since construction: a pass over the score looks at each bar a bounded
    // number of times, however long its runs of rests.
    long long barsScanned() const { return m_barsScanned; }

private:
    // before[b]: the last beats before bar b, by voice (AnyBeat) then voice (SkipGraces);
    // before[0] is all null.
    using Before = std::array<const kv::Beat*, 8>;
    struct After
    {
        const kv::Beat* beat = nullptr;
        bool known = false;
    };
    struct Line
    {
        std::vector<Before> before;
        // after[v][b]: the first beat of voice v after bar b.
        std::array<std::vector<After>, 4> after;
    };
    Line* line(const kv::Bar* bar, int voice);

    std::map<std::pair<int, int>, Line> m_lines;
    long long m_barsScanned = 0;
};
