#pragma once

namespace kv {
class MasterTrack;
}

// Bar numbers as the user reads them, wherever they are shown or typed. A bar numbered by its
// score (kv::attr::MasterBarNumber) has that number; any other is counted from its index: the
// first bar is bar 1, except in a score that starts with an anacrusis, whose pick-up bar is bar 0
// (the full bar after it is bar 1). A bar the score does not count (kv::attr::MasterBarUncounted)
// shows no number. Indices are the model's 0-based bar indices.
class KVBarNumbering
{
public:
    // The number of bar 0; a null master track counts as none.
    static int firstNumber(const kv::MasterTrack* master);
    static int numberOfIndex(const kv::MasterTrack* master, int index);
    static int numberOfIndex(bool anacrusis, int index) { return index + (anacrusis ? 0 : 1); }
    // Whether the bar shows its number (a number 0 is never shown).
    static bool isNumberShown(const kv::MasterTrack* master, int index);
    // The first counted bar of that number, else the index the count from bar 0 gives.
    static int indexOfNumber(const kv::MasterTrack* master, int number);
};
