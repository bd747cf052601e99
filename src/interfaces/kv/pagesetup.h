#pragma once

#include <cstdint>

namespace kv {

// Paper of a score in millimetres. With orientation 1 (landscape) readers swap width and height.
struct PageSetup
{
    float paperWidth = 210.0f;
    float paperHeight = 297.0f;
    int orientation = 0;
    std::uint32_t marginTop = 15;
    std::uint32_t marginLeft = 15;
    std::uint32_t marginRight = 15;
    std::uint32_t marginBottom = 15;

    bool operator==(const PageSetup&) const = default;
};

} // namespace kv
