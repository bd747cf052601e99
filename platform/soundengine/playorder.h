#pragma once

#include <cstdint>
#include <vector>

namespace wyn {

// Navigation marks of one bar, in the order the score model numbers its directions.
enum class BarMark : int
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
    DaCoda,       // "to coda": leave for the coda when a jump asked for it
    DaDoubleCoda, // "to double coda"
};

constexpr unsigned markBit(BarMark m)
{
    return 1u << static_cast<int>(m);
}

// What the order of play needs to know about one bar.
struct BarNavigation
{
    bool repeatStart = false;
    int repeatEnd = 0;             // 0: none; n: the section is played n times in all
    unsigned alternateEndings = 0; // bit k: the bar belongs to ending k + 1
    unsigned marks = 0;            // markBit() of its BarMarks
};

// The score bar indices in the order they sound: repeats with their alternate endings unrolled,
// D.C., D.S. and D.S.S. jumps followed (each once), "al coda" / "al double coda" leaving at the
// "to coda" marks, "al fine" stopping at Fine. After a jump, repeats are played once more
// through their last ending only. A missing jump target leaves the jump out.
class PlayOrder
{
public:
    static std::vector<int> unroll(const std::vector<BarNavigation>& bars);
};

} // namespace wyn
