/*
 * Checks how PlayOrder::unroll turns written bars with repeat and jump marks into the list of bar
 * indices in playing order. Small helpers each build one kind of BarNavigation, and a table of
 * named cases pairs sequences of them with the expected order. A second test feeds in extreme
 * marks and checks only that the result stays bounded.
 */
#include "soundengine/playorder.h"

#include <gtest/gtest.h>

using namespace wyn;

namespace {

BarNavigation start()
{
    BarNavigation b;
    b.repeatStart = true;
    return b;
}
// The endings value is a bit mask with bit 0 for the first pass. In the alternate endings case bar
// 2 (mask 1) plays on pass one and bar 3 (mask 2) takes its place on pass two, giving 0, 1, 2, 0,
// 1, 3, 4.
BarNavigation end(int times = 2, unsigned endings = 0)
{
    BarNavigation b;
    b.repeatEnd = times;
    b.alternateEndings = endings;
    return b;
}
BarNavigation ending(unsigned mask)
{
    BarNavigation b;
    b.alternateEndings = mask;
    return b;
}
BarNavigation mark(BarMark m)
{
    BarNavigation b;
    b.marks = markBit(m);
    return b;
}
BarNavigation plain()
{
    return {};
}

TEST(PlayOrder, UnrollsRepeatsEndingsAndJumps)
{
    struct Case
    {
        const char* what;
        std::vector<BarNavigation> bars;
        std::vector<int> expected;
    };
    // A count of 3 means three plays in all, not three extra ones.
    BarNavigation startAndEnd = start();
    startAndEnd.repeatEnd = 3;
    const std::vector<Case> cases = {
        {"straight", {plain(), plain(), plain()}, {0, 1, 2}},
        {"simple repeat", {start(), plain(), end()}, {0, 1, 2, 0, 1, 2}},
        {"repeat from the start without a start mark", {plain(), end(), plain()}, {0, 1, 0, 1, 2}},
        {"three times in one bar", {plain(), startAndEnd, plain()}, {0, 1, 1, 1, 2}},
        {"alternate endings",
         {start(), plain(), end(2, 1), ending(2), plain()},
         {0, 1, 2, 0, 1, 3, 4}},
        {"two sections", {start(), end(), start(), end()}, {0, 1, 0, 1, 2, 3, 2, 3}},
        {"da capo", {plain(), plain(), mark(BarMark::DaCapo)}, {0, 1, 2, 0, 1, 2}},
        {"da capo al fine",
         {plain(), mark(BarMark::Fine), plain(), mark(BarMark::DaCapoAlFine)},
         {0, 1, 2, 3, 0, 1}},
        {"dal segno al coda",
         {plain(), mark(BarMark::Segno), mark(BarMark::DaCoda), plain(),
          mark(BarMark::DaSegnoAlCoda), mark(BarMark::Coda)},
         {0, 1, 2, 3, 4, 1, 2, 5}},
        {"repeat played through its last ending after a jump",
         {start(), end(2, 1), ending(2), mark(BarMark::DaCapo)},
         {0, 1, 0, 2, 3, 0, 2, 3}},
        {"missing segno leaves the jump out",
         {plain(), mark(BarMark::DaSegno), plain()},
         {0, 1, 2}},
        {"no bars", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayOrder::unroll(c.bars), c.expected) << c.what;
}

TEST(PlayOrder, ContradictoryMarksStillEnd)
{
    // Every bar jumps back to the start: each jump is taken once, so the order ends.
    std::vector<BarNavigation> bars(5, mark(BarMark::DaCapo));
    const std::vector<int> order = PlayOrder::unroll(bars);
    EXPECT_FALSE(order.empty());
    EXPECT_LE(order.size(), 64u * 5 + 64);
    // Taken literally, the first bar alone would play a million times; the order has to stop
    // within 64 x 3 + 64 = 256 entries.
    std::vector<BarNavigation> huge(3, end(1000000));
    EXPECT_LE(PlayOrder::unroll(huge).size(), 64u * 3 + 64);
}

} // namespace
