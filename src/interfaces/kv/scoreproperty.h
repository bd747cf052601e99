#pragma once

#include <string>

namespace kv {

// Texts of a score, in this order.
enum ScoreProperty : int
{
    Title = 0,
    Subtitle = 1,
    Artist = 2,
    Album = 3,
    Words = 4,
    Music = 5,
    Transcriber = 6,
    Copyright = 7,
    TabAuthor = 8,
    Instructions = 9,
    Notice = 10,
    PropertyCount = 11,
    NoProperty = 11
};

// "TITLE", "SUBTITLE", "ARTIST", "ALBUM", "WORDS", "MUSIC", "TRANSCRIBER", "COPYRIGHT",
// "TABBER", "INSTRUCTIONS", "NOTICE" (upper case exactly) to their id; NoProperty otherwise.
ScoreProperty stringToScoreProperty(const std::string& name);
// The key above of an id, or an empty string.
std::string scorePropertyToString(int id);

} // namespace kv
