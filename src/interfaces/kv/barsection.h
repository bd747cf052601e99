#pragma once

#include <string>

namespace kv {

// Rehearsal mark of a master bar: a letter such as "A", then a text such as "Verse" (UTF-8).
struct BarSection
{
    std::string letter;
    std::string text;

    bool operator==(const BarSection&) const = default;
};

} // namespace kv
