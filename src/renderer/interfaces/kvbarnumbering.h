#pragma once

namespace kv {
class MasterTrack;
}

// Bar numbers as the user reads them, wherever they are shown or typed: the first bar is bar 1,
// except in a score that starts with an anacrusis, whose pick-up bar is bar 0 (the full bar
// after it is bar 1). Indices are the model's 0-based bar indices.
class KVBarNumbering
{
public:
    // 0 with an anacrusis, else 1; a null master track counts as none.
    static int firstNumber(const kv::MasterTrack* master);
    static int numberOfIndex(const kv::MasterTrack* master, int index);
    static int numberOfIndex(bool anacrusis, int index) { return index + (anacrusis ? 0 : 1); }
    static int indexOfNumber(const kv::MasterTrack* master, int number);
};
