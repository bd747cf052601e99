/*
 * Pins down the arithmetic of utils::rational, a fraction of two ints. Values are kept in lowest
 * terms with a positive denominator, which lets equal fractions compare equal and collapse in
 * ordered sets. The tables run the same checks over many operands, with extremes near INT_MAX to
 * show that intermediate products don't overflow.
 */
#include "events/rational.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

using utils::rational;

namespace {

struct Construct
{
    int num, den;
    int expNum, expDen;
};

TEST(Rational, ConstructionNormalises)
{
    // The sign moves to the numerator, zero becomes 0/1 and the common divisor goes: -12/18 is
    // divided by 6 to give -2/3. INT_MIN/2 is the hard one, as the magnitude of INT_MIN doesn't
    // fit an int.
    const Construct cases[] = {
        {6, -4, -3, 2}, {-6, -4, 3, 2}, {0, -7, 0, 1},    {4, 2, 2, 1},
        {2, 4, 1, 2},   {-3, 9, -1, 3}, {7, 1, 7, 1},     {INT_MAX, INT_MAX, 1, 1},
        {0, 5, 0, 1},   {5, -1, -5, 1}, {-12, 18, -2, 3}, {INT_MIN, 2, INT_MIN / 2, 1},
    };
    for (const auto& c : cases) {
        rational r(c.num, c.den);
        EXPECT_EQ(r.numerator(), c.expNum) << c.num << "/" << c.den;
        EXPECT_EQ(r.denominator(), c.expDen) << c.num << "/" << c.den;
    }
    EXPECT_EQ(rational(), rational(0, 1));
    EXPECT_EQ(rational(-4), rational(-8, 2));
    EXPECT_TRUE(rational(4, 2) == 2);
    EXPECT_TRUE(rational(2, 4) == rational(1, 2));
    rational five;
    five = 5;
    EXPECT_EQ(five.numerator(), 5);
    EXPECT_EQ(five.denominator(), 1);
}

TEST(Rational, ZeroDenominatorThrows)
{
    EXPECT_THROW(rational(3, 0), rational::RationalException);
    // EXPECT_THROW accepts derived types too, so this also holds callers to being able to catch
    // the error as a std::exception.
    EXPECT_THROW(rational(0, 0), std::exception);

    const rational half(1, 2);
    EXPECT_THROW(half / rational(0), rational::RationalException);
    EXPECT_THROW(half / 0, rational::RationalException);
    EXPECT_THROW(rational(0) / rational(0), rational::RationalException);
    // Non-compound operators leave their operands alone when they throw.
    EXPECT_EQ(half, rational(1, 2));

    rational x(3, 4);
    // The divisor 0/5 is reduced to 0/1 and must be refused before x is touched, or the compound
    // form would leave a half-changed value.
    EXPECT_THROW(x /= rational(0, 5), rational::RationalException);
    EXPECT_EQ(x, rational(3, 4));
}

struct Arith
{
    rational a, b;
    char op;
    rational expected;
};

TEST(Rational, Arithmetic)
{
    // In the first large case -2147483646/2 reduces to -1073741823. Over the denominator 3 that is
    // 2147483647 - 3221225469 = -1073741822, and the second product is already beyond an int
    // although the result fits.
    const Arith cases[] = {
        {{1, 3}, {1, 6}, '+', {1, 2}},
        {{1, 2}, {3, 4}, '-', {-1, 4}},
        {{2, 3}, {3, 4}, '*', {1, 2}},
        {{1, 2}, {-1, 4}, '/', {-2, 1}},
        {{5, 7}, {0}, '*', {0}},
        {{-5, 7}, {0, 3}, '*', {0}},
        {{3, 8}, {-3, 8}, '+', {0}},
        {{7, 4}, {7, 4}, '-', {0}},
        {{-1, 3}, {-1, 6}, '+', {-1, 2}},
        // Cross products beyond 32 bits stay exact.
        {{INT_MAX, 3}, {-2147483646, 2}, '+', {-1073741822, 3}},
        {{INT_MAX, 2}, {INT_MAX, 3}, '-', {INT_MAX, 6}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        rational got;
        switch (c.op) {
        case '+':
            got = c.a + c.b;
            break;
        case '-':
            got = c.a - c.b;
            break;
        case '*':
            got = c.a * c.b;
            break;
        default:
            got = c.a / c.b;
            break;
        }
        EXPECT_EQ(got, c.expected) << "case " << i << ": " << c.a << ' ' << c.op << ' ' << c.b;
    }
    // Compound forms change their left operand and agree with the plain ones.
    rational acc(1, 3);
    // Each step works on the result of the one before: 1/3, 1/2, -1/4, 2, 3/2. A wrong step
    // therefore makes the later checks fail as well.
    acc += rational(1, 6);
    EXPECT_EQ(acc, rational(1, 2));
    acc -= rational(3, 4);
    EXPECT_EQ(acc, rational(-1, 4));
    acc *= rational(-8);
    EXPECT_EQ(acc, rational(2));
    acc /= rational(4, 3);
    EXPECT_EQ(acc, rational(3, 2));
    EXPECT_EQ(rational(3, 4) * 2, rational(3, 2));
    EXPECT_EQ(rational(3, 4) / 3, rational(1, 4));
    EXPECT_EQ(-rational(3, 4), rational(-3, 4));
}

TEST(Rational, Comparisons)
{
    EXPECT_TRUE(rational(1, 3) < rational(1, 2));
    EXPECT_TRUE(rational(-1, 2) < rational(1, 3));
    EXPECT_TRUE(rational(1, 2) <= rational(2, 4));
    EXPECT_FALSE(rational(1, 2) < rational(1, 2));
    EXPECT_TRUE(rational(1, 2) >= rational(1, 2));
    EXPECT_TRUE(rational(2, 3) > rational(3, 5));
    EXPECT_TRUE(rational(INT_MAX, 3) < rational(2147483646, 2));
    // With M for INT_MAX, the cross products are M*(M-2) and (M-1)*(M-1), which differ by just 1.
    // They need 64 bits, and a comparison through double would see the two fractions as equal.
    EXPECT_TRUE(rational(INT_MAX, INT_MAX - 1) < rational(INT_MAX - 1, INT_MAX - 2));
    EXPECT_TRUE(rational(7, 2) < 4);
    EXPECT_FALSE(rational(8, 2) < 4);
    EXPECT_TRUE(rational(8, 2) <= 4);
    EXPECT_TRUE(rational(9, 2) >= 4);
    EXPECT_TRUE(rational(8, 2) != rational(7, 2));
    EXPECT_TRUE(rational(3, 1) != 4);

    // Ordered sets of offsets, as the model hands them out.
    std::set<rational> offsets{{3, 4}, {1, 4}, {1, 2}, {2, 4}, {0}};
    // 2/4 is the same key as 1/2, so five initialisers leave four elements.
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(*offsets.begin(), rational(0));
    EXPECT_EQ(*offsets.rbegin(), rational(3, 4));
}

TEST(Rational, ToFloat)
{
    EXPECT_EQ(rational(1, 3).toFloat(), static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(rational(-7, 8).toFloat(), -0.875f);
    // A float has 24 significant bits, so INT_MAX is rounded to 2147483648 on both sides.
    EXPECT_EQ(rational(INT_MAX, 1).toFloat(), static_cast<float>(2147483647.0));
}

TEST(Rational, IsCheapValueType)
{
    // Two ints and nothing more, copied bytewise: a virtual function or a cached value would break
    // this.
    static_assert(sizeof(rational) == 2 * sizeof(int));
    static_assert(std::is_trivially_copyable_v<rational>);
}

} // namespace
