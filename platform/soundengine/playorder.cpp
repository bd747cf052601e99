/*
 * Unrolls a score's bars into the list of bar indices to play by walking one cursor through them.
 * At each bar the walk first settles the repeat pass and the alternate ending, then adds the bar
 * to the order, and after that looks in turn at the closing repeat, Fine, the coda marks and the
 * jumps. The pass number, the repeat start and the jump states carry over from bar to bar, so the
 * sequence of these checks decides the result.
 */
#include "soundengine/playorder.h"

#include <algorithm>

namespace wyn {

namespace {

enum class After
{
    Nothing,
    Coda,
    DoubleCoda,
    Fine
};

int findMark(const std::vector<BarNavigation>& bars, BarMark mark)
{
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars[i].marks & markBit(mark))
            return static_cast<int>(i);
    }
    return -1;
}

bool has(const BarNavigation& bar, BarMark mark)
{
    return (bar.marks & markBit(mark)) != 0;
}

// The last pass of the repeat section that bar i belongs to: its closing repeat count.
int lastPassFrom(const std::vector<BarNavigation>& bars, std::size_t i)
{
    // Bar i may itself open the section, so a repeat start ends the search only when it lies after
    // bar i.
    for (std::size_t j = i; j < bars.size(); ++j) {
        if (bars[j].repeatEnd > 0)
            return std::max(2, bars[j].repeatEnd);
        if (j > i && bars[j].repeatStart)
            break;
    }
    // Endings after the closing repeat: the highest ending number of this bar.
    unsigned mask = bars[i].alternateEndings;
    // Mask 0b101 (endings 1 and 3) gives 3; an empty mask gives 0, which the return turns into 1.
    int highest = 0;
    for (int k = 0; mask; ++k, mask >>= 1) {
        if (mask & 1u)
            highest = k + 1;
    }
    return std::max(1, highest);
}

struct Jump
{
    BarMark mark;
    BarMark target; // Coda stands for "from the start"
    After after;
};

constexpr Jump kJumps[] = {
    {BarMark::DaCapo, BarMark::Coda, After::Nothing},
    {BarMark::DaCapoAlCoda, BarMark::Coda, After::Coda},
    {BarMark::DaCapoAlDoubleCoda, BarMark::Coda, After::DoubleCoda},
    {BarMark::DaCapoAlFine, BarMark::Coda, After::Fine},
    {BarMark::DaSegno, BarMark::Segno, After::Nothing},
    {BarMark::DaSegnoAlCoda, BarMark::Segno, After::Coda},
    {BarMark::DaSegnoAlDoubleCoda, BarMark::Segno, After::DoubleCoda},
    {BarMark::DaSegnoAlFine, BarMark::Segno, After::Fine},
    {BarMark::DaSegnoSegno, BarMark::SegnoSegno, After::Nothing},
    {BarMark::DaSegnoSegnoAlCoda, BarMark::SegnoSegno, After::Coda},
    {BarMark::DaSegnoSegnoAlDoubleCoda, BarMark::SegnoSegno, After::DoubleCoda},
    {BarMark::DaSegnoSegnoAlFine, BarMark::SegnoSegno, After::Fine},
};

} // namespace

std::vector<int> PlayOrder::unroll(const std::vector<BarNavigation>& bars)
{
    std::vector<int> order;
    const std::size_t count = bars.size();
    const std::size_t limit = count * 64 + 64; // guards against marks that would loop forever
    std::vector<bool> jumpTaken(count, false);
    std::size_t repeatStart = 0;
    int pass = 1;
    bool afterJump = false;
    After after = After::Nothing;

    std::size_t i = 0;
    bool cameBack = false; // arrived at i by a repeat
    while (i < count && order.size() < limit) {
        const BarNavigation& bar = bars[i];
        // Coming back through a repeat must not reset pass, or the section would start over at
        // pass 1 until the limit is reached.
        if (bar.repeatStart && !cameBack) {
            repeatStart = i;
            pass = afterJump ? lastPassFrom(bars, i) : 1;
        }
        cameBack = false;
        // Bars |: A, B (ending 1, closing repeat), C (ending 2) come out as A B A C: on pass 2 B
        // is skipped before its closing repeat is looked at, so pass is still 2 at C.
        if (bar.alternateEndings != 0) {
            const int wanted = afterJump ? lastPassFrom(bars, i) : pass;
            // A pass above 32 has no bit in the mask; testing that first keeps the shift in range.
            if (wanted > 32 || !(bar.alternateEndings & (1u << (wanted - 1)))) {
                ++i;
                continue;
            }
        }
        order.push_back(static_cast<int>(i));

        if (bar.repeatEnd > 0 && !afterJump && pass < std::max(2, bar.repeatEnd)) {
            ++pass;
            i = repeatStart;
            cameBack = true;
            continue;
        }
        // A following section without a start mark of its own repeats from the bar after this one.
        if (bar.repeatEnd > 0) {
            pass = 1;
            repeatStart = i + 1;
        }

        if (after == After::Fine && has(bar, BarMark::Fine))
            break;
        if (after == After::Coda && has(bar, BarMark::DaCoda)) {
            const int coda = findMark(bars, BarMark::Coda);
            // The coda has to lie ahead. Clearing after lets later to-coda marks pass unheeded.
            if (coda > static_cast<int>(i)) {
                after = After::Nothing;
                i = static_cast<std::size_t>(coda);
                continue;
            }
        }
        if (after == After::DoubleCoda && has(bar, BarMark::DaDoubleCoda)) {
            const int coda = findMark(bars, BarMark::DoubleCoda);
            if (coda > static_cast<int>(i)) {
                after = After::Nothing;
                i = static_cast<std::size_t>(coda);
                continue;
            }
        }

        bool jumped = false;
        if (!jumpTaken[i]) {
            for (const Jump& j : kJumps) {
                if (!has(bar, j.mark))
                    continue;
                const int target = j.target == BarMark::Coda ? 0 : findMark(bars, j.target);
                if (target < 0)
                    continue;
                jumpTaken[i] = true;
                // Stays set for the rest of the walk, so closing repeats no longer send the cursor
                // back.
                afterJump = true;
                after = j.after;
                i = static_cast<std::size_t>(target);
                repeatStart = i;
                jumped = true;
                break;
            }
        }
        if (!jumped)
            ++i;
    }
    return order;
}

} // namespace wyn
