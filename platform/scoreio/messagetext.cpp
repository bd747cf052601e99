/*
 * Shortens quoted texts between UTF-8 characters and groups the digits of numbers.
 */
#include "scoreio/messagetext.h"

namespace kv {

std::string quotedDetail(const std::string& text)
{
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes belong to the character before them.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (count == MaxQuotedLength)
            return text.substr(0, i) + "...";
        ++count;
    }
    return text;
}

std::string groupedDigits(long long n)
{
    std::string digits = std::to_string(n);
    // Works from the right: 1234567 gets commas at 4, then 1. The bound keeps "-123" from becoming
    // "-,123".
    for (int i = int(digits.size()) - 3; i > (n < 0 ? 1 : 0); i -= 3)
        digits.insert(std::size_t(i), ",");
    return digits;
}

} // namespace kv
