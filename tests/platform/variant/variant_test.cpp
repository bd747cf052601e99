/*
 * Checks a value type that holds nothing, a bool, an int, an unsigned, a double or a string, and
 * converts between them when read. A getter returns the caller's default when the held value has
 * no meaning in the asked type. Equality, unlike the getters, does not convert.
 */
#include "utils/variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using utils::Variant;
using Type = Variant::Type;

TEST(Variant, DefaultIsNullAndGettersGiveTheirDefaults)
{
    Variant v;
    EXPECT_TRUE(v.isNull());
    EXPECT_FALSE(v.isValid());
    EXPECT_EQ(v.getDouble(2.5), 2.5);
    EXPECT_EQ(v.getInt(-7), -7);
    EXPECT_EQ(v.getUInt(9u), 9u);
    EXPECT_TRUE(v.getBool(true));
    EXPECT_EQ(v.getString("none"), "none");
}

// One row of the conversion table: a value, the type it must report, and what each getter must
// return for it.
struct Conversion
{
    Variant value;
    Type type;
    bool asBool;
    int asInt;
    unsigned asUInt;
    double asDouble;
    std::string asString;
};

TEST(Variant, TypedGettersConvertBetweenKinds)
{
    // Numbers out of range stop at the nearest limit: -3 reads as unsigned 0, and 4000000000 as
    // INT_MAX. Fractions are cut towards zero, so -2.9 gives -2. The text "true" is true as a bool
    // but is no number, so the numeric getters fall back to 0.
    const Conversion cases[] = {
        {Variant(true), Type::Bool, true, 1, 1u, 1.0, "true"},
        {Variant(false), Type::Bool, false, 0, 0u, 0.0, "false"},
        {Variant(-3), Type::Int, true, -3, 0u, -3.0, "-3"},
        {Variant(4000000000u), Type::UInt, true, INT_MAX, 4000000000u, 4e9, "4000000000"},
        {Variant(0.75), Type::Double, true, 0, 0u, 0.75, "0.75"},
        {Variant(-2.9), Type::Double, true, -2, 0u, -2.9, "-2.9"},
        {Variant(1e300), Type::Double, true, INT_MAX, UINT_MAX, 1e300, "1e+300"},
        {Variant("12.5"), Type::String, true, 12, 12u, 12.5, "12.5"},
        {Variant(std::string("true")), Type::String, true, 0, 0u, 0.0, "true"},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.asString);
        EXPECT_EQ(c.value.type(), c.type);
        EXPECT_EQ(c.value.getBool(), c.asBool);
        EXPECT_EQ(c.value.getInt(), c.asInt);
        EXPECT_EQ(c.value.getUInt(), c.asUInt);
        EXPECT_DOUBLE_EQ(c.value.getDouble(), c.asDouble);
        EXPECT_EQ(c.value.getString(), c.asString);
    }
}

TEST(Variant, NonNumericStringGivesTheDefault)
{
    // The whole text must be a number: trailing letters and a leading space both disqualify it.
    for (const char* text : {"", "abc", "12abc", " 3"}) {
        SCOPED_TRACE(text);
        Variant v(text);
        EXPECT_EQ(v.getInt(-1), -1);
        EXPECT_EQ(v.getDouble(-1.5), -1.5);
        EXPECT_FALSE(v.isNumeric());
    }
}

TEST(Variant, NanConvertsToTheIntegerDefault)
{
    // NaN has no nearest integer, so the default is returned instead of a limit.
    Variant v(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(v.getInt(5), 5);
    EXPECT_EQ(v.getUInt(6u), 6u);
}

TEST(Variant, EqualityNeedsSameTypeAndValue)
{
    EXPECT_EQ(Variant(3), Variant(3));
    EXPECT_NE(Variant(3), Variant(4));
    EXPECT_NE(Variant(3), Variant(3u));
    EXPECT_NE(Variant(3), Variant(3.0));
    // 0.5 is exact in both float and double, so the two compare equal once held as doubles.
    EXPECT_EQ(Variant(0.5f), Variant(0.5));
    EXPECT_EQ(Variant("a"), Variant(std::string("a")));
    EXPECT_EQ(Variant(), Variant());
    EXPECT_NE(Variant(), Variant(0));
}

TEST(Variant, DoubleRoundTripsThroughItsText)
{
    // 1.0 / 3.0 needs many digits to survive as text, and 5e-324 is the smallest positive double.
    // The comparison is exact, so a text that drops digits would fail.
    for (double d : {0.1, 1.0 / 3.0, -123456.789, 5e-324}) {
        Variant text(Variant(d).getString());
        EXPECT_EQ(text.getDouble(), d);
    }
}
