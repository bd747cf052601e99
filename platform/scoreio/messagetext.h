#pragma once

#include <string>

// Pieces of the readers' messages.
namespace kv {

// A text of the file (a name, a path) as a message quotes it: its first MaxQuotedLength
// characters of UTF-8, and "..." when it was longer, so that a message stays a line or two.
constexpr int MaxQuotedLength = 60;
std::string quotedDetail(const std::string& text);

// A count with its thousands grouped: "140,000".
std::string groupedDigits(long long n);

} // namespace kv
