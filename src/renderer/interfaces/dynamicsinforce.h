#pragma once

#include "events/rational.h"

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace kv {
class Bar;
class Beat;
} // namespace kv

// The dynamic in force where each bar starts, by track, staff and voice: the greatest dynamic
// (over every voice, grace beats and rests without a written dynamic left out) of the last
// earlier position of that voice that has one, 0 when none. Filled forward in one pass, only as
// far as asked, and kept with the layout until a change drops it from a bar on. GUI thread only.
class DynamicsInForce
{
public:
    // The dynamic in force before the first beat of a voice (0..3) of bar.
    int atBarStart(const kv::Bar* bar, int voice);
    // Whether a beat's dynamic sets the level: grace beats never do, rests only with a dynamic
    // the score writes on them.
    static bool setsLevel(const kv::Beat* beat);
    // The greatest dynamic of the beats of bar at a drawing offset that set the level; 0 when
    // none has one.
    static int greatestAt(const kv::Bar* bar, const utils::rational& offset);
    // Values that depend on bar `first` or later are dropped.
    void invalidateFrom(int first);
    void clear();
    // Bars whose start value was computed since construction: a pass over the score adds its
    // bar count once, a second pass nothing.
    long long barsComputed() const { return m_barsComputed; }

private:
    using Values = std::array<int, 4>;
    // values[b]: the start of bar b; values[0] is all zero.
    std::map<std::pair<int, int>, std::vector<Values>> m_lines;
    long long m_barsComputed = 0;
};
