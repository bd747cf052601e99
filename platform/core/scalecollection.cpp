/*
 * Keeps one table of named scales for the whole process, each a list of semitone steps above the
 * root, and tests pitches against them. Until init() has filled the table, scales() is empty and
 * find() returns null.
 */
#include "kv/scalecollection.h"

#include <algorithm>

namespace kv {

namespace {

std::vector<Scale>& storage()
{
    static std::vector<Scale> scales;
    return scales;
}

} // namespace

bool Scale::contains(int root, int pitch) const
{
    // The % operator keeps the sign of a negative difference, hence the added 12: root 2 and pitch
    // 0 give -2, then 10.
    const int step = ((pitch - root) % 12 + 12) % 12;
    return std::find(intervals.begin(), intervals.end(), step) != intervals.end();
}

void ScaleCollection::init()
{
    std::vector<Scale>& s = storage();
    // A repeated call must not reassign the table, as that would invalidate pointers returned by
    // find().
    if (!s.empty())
        return;
    s = {
        {"Major", {0, 2, 4, 5, 7, 9, 11}},
        {"Natural minor", {0, 2, 3, 5, 7, 8, 10}},
        {"Harmonic minor", {0, 2, 3, 5, 7, 8, 11}},
        {"Melodic minor", {0, 2, 3, 5, 7, 9, 11}},
        {"Dorian", {0, 2, 3, 5, 7, 9, 10}},
        {"Phrygian", {0, 1, 3, 5, 7, 8, 10}},
        {"Lydian", {0, 2, 4, 6, 7, 9, 11}},
        {"Mixolydian", {0, 2, 4, 5, 7, 9, 10}},
        {"Locrian", {0, 1, 3, 5, 6, 8, 10}},
        {"Major pentatonic", {0, 2, 4, 7, 9}},
        {"Minor pentatonic", {0, 3, 5, 7, 10}},
        {"Blues", {0, 3, 5, 6, 7, 10}},
        {"Whole tone", {0, 2, 4, 6, 8, 10}},
        {"Chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
}

bool ScaleCollection::isInitialized()
{
    return !storage().empty();
}

const std::vector<Scale>& ScaleCollection::scales()
{
    return storage();
}

const Scale* ScaleCollection::find(const std::string& name)
{
    for (const Scale& s : storage()) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

} // namespace kv
