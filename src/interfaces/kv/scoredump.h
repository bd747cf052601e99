#pragma once

#include <string>

namespace kv {

class Score;

// A canonical, stable text listing of a score for tests and the score-dump tool: properties,
// tracks with instruments and tunings, master bars with their marks, then every beat with its
// offset, duration and notes with their techniques. Fields at their defaults are left out.
std::string dumpScore(const Score& score);

} // namespace kv
