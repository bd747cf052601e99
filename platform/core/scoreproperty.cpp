/*
 * Converts between score property ids and their text keys through one table.
 */
#include "kv/scoreproperty.h"

#include <array>

namespace kv {

namespace {

// The position in the table is the property id, so the order must match ScoreProperty.
constexpr std::array<const char*, PropertyCount> Keys = {
    "TITLE",       "SUBTITLE",  "ARTIST", "ALBUM",        "WORDS", "MUSIC",
    "TRANSCRIBER", "COPYRIGHT", "TABBER", "INSTRUCTIONS", "NOTICE"};

} // namespace

// The match is exact, including case; an unknown name gives NoProperty.
ScoreProperty stringToScoreProperty(const std::string& name)
{
    for (int i = 0; i < PropertyCount; ++i) {
        if (name == Keys[i])
            return ScoreProperty(i);
    }
    return NoProperty;
}

std::string scorePropertyToString(int id)
{
    return id >= 0 && id < PropertyCount ? Keys[id] : std::string();
}

} // namespace kv
