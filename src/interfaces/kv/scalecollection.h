#pragma once

#include <string>
#include <vector>

namespace kv {

// A scale: a name and its steps in semitones above the root (the root, 0, first).
struct Scale
{
    std::string name;
    std::vector<int> intervals;
    // Whether a pitch belongs to the scale built on root (both MIDI pitches or pitch classes).
    bool contains(int root, int pitch) const;
};

// The built-in scales, built once by init() at start-up (later calls do nothing).
class ScaleCollection
{
public:
    static void init();
    static bool isInitialized();
    // Empty before init().
    static const std::vector<Scale>& scales();
    // The scale with this name, or null.
    static const Scale* find(const std::string& name);
};

} // namespace kv
