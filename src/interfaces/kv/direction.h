#pragma once

namespace kv {

// Navigation marks of a master bar: targets (Coda, Segno, Fine ...) and jumps (D.C., D.S. ...).
enum class Direction : int
{
    Coda,
    DoubleCoda,
    Segno,
    SegnoSegno,
    Fine,
    DaCapo,
    DaCapoAlCoda,
    DaCapoAlDoubleCoda,
    DaCapoAlFine,
    DaSegno,
    DaSegnoAlCoda,
    DaSegnoAlDoubleCoda,
    DaSegnoAlFine,
    DaSegnoSegno,
    DaSegnoSegnoAlCoda,
    DaSegnoSegnoAlDoubleCoda,
    DaSegnoSegnoAlFine,
    DaCoda,
    DaDoubleCoda,
    Count
};

inline constexpr unsigned directionBit(Direction d)
{
    return 1u << static_cast<int>(d);
}

} // namespace kv
