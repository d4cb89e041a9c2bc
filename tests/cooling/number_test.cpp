/*
 * Pins down the arithmetic of a number that is either an integer or a fraction and remembers
 * which. The kind decides how division rounds and how text looks, and other code accepts or
 * refuses values by it, so the tests check kind and value separately.
 */
#include "cooling/number.h"

#include "platform/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qmon::cooling {
namespace {

TEST(NumberTest, IntegerOperandsStayIntegersAndDivideRoundingDown) {
    struct Case {
        Number a, b;
        Number quotient;
    };
    // Division floors, unlike the built-in operator, which truncates: -99/5 is -19.8 and gives
    // -20, where C++ gives -19. With equal signs the two agree, as in -7/-2 giving 3.
    const Case cases[] = {
        {-99, 5, -20}, {99, 5, 19}, {-7, -2, 3}, {7, -2, -4}, {-160, 9, -18}, {0, 9, 0},
    };
    for (const Case& c : cases) {
        const Number q = c.a / c.b;
        // Needed because equality ignores the kind: a quotient of -20.0 would still compare equal
        // to -20.
        EXPECT_TRUE(q.IsInteger()) << c.a.ToString() << "/" << c.b.ToString();
        EXPECT_EQ(q.AsInteger(), c.quotient.AsInteger()) << c.a.ToString() << "/" << c.b.ToString();
    }
    EXPECT_THROW((void)(Number(1) / Number(0)), Error);
}

TEST(NumberTest, AnyFractionMakesTheOperationFloatingPoint) {
    const Number q = Number(-99.0) / 5;
    EXPECT_TRUE(q.IsFraction());
    EXPECT_DOUBLE_EQ(q.AsDouble(), -19.8);
    EXPECT_TRUE((Number(10) * 1.8).IsFraction());
    EXPECT_DOUBLE_EQ((Number(10) * 1.8).AsDouble(), 18.0);
    EXPECT_TRUE((Number(1) + 0.5).IsFraction());
    EXPECT_TRUE((Number(3) - Number(1)).IsInteger());
}

TEST(NumberTest, IntegerAndFractionCompareByValueButKeepTheirKind) {
    EXPECT_EQ(Number(13), Number(13.0));
    EXPECT_NE(Number(13), Number(13.33));
    EXPECT_LT(Number(13), Number(13.33));
    EXPECT_TRUE(Number(13).IsInteger());
    EXPECT_TRUE(Number(13.0).IsFraction());
    EXPECT_TRUE(Number(true).IsInteger());
    EXPECT_EQ(Number(true).AsInteger(), 1);
}

TEST(NumberTest, TruncateDropsTheFractionTowardZero) {
    EXPECT_EQ(Number(-2.7).Truncate().AsInteger(), -2);
    EXPECT_EQ(Number(52.5).Truncate().AsInteger(), 52);
    EXPECT_TRUE(Number(52.5).Truncate().IsInteger());
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs
    // have set results: 0 for NaN and the nearest limit for values that are too large or too
    // small.
    EXPECT_EQ(Number(std::nan("")).Truncate().AsInteger(), 0);
    EXPECT_EQ(Number(1e300).Truncate().AsInteger(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Number(-1e300).Truncate().AsInteger(), std::numeric_limits<std::int64_t>::min());
}

TEST(NumberTest, RoundGoesToTheNearestDecimalWithTiesAwayFromZero) {
    struct Case {
        double value;
        int digits;
        double expected;
    };
    // The comparison is exact, so the result must be the very double the literal names. 0.125 is
    // stored exactly and is a true tie, hence 0.13; 2.675 lies just below its tie, and multiplying
    // by 100 without care would round it up.
    const Case cases[] = {
        {13.333333, 2, 13.33},
        {2.675, 2, 2.67}, // 2.675 is really 2.67499999...
        {0.125, 2, 0.13},
        {-0.125, 2, -0.13},
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {3.3299999999999996, 2, 3.33},
        {1.23456788, 4, 1.2346},
        {80.0, 2, 80.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(c.value).Round(c.digits).AsDouble(), c.expected) << c.value;
    }
    // Rounding an integer leaves its kind alone.
    EXPECT_TRUE(Number(13).Round(2).IsInteger());
}

TEST(NumberTest, ToStringShowsTheKind) {
    EXPECT_EQ(Number(-10).ToString(), "-10");
    // The trailing .0 is what tells this apart from the integer 10; a text with an exponent goes
    // without it.
    EXPECT_EQ(Number(10.0).ToString(), "10.0");
    EXPECT_EQ(Number(13.33).ToString(), "13.33");
    EXPECT_EQ(Number(113.9).ToString(), "113.9");
    EXPECT_EQ(Number(-6.67).ToString(), "-6.67");
    EXPECT_EQ(Number(1e20).ToString(), "1e+20");
}

// Wrapping around would give a large negative number; the sum switches to a fraction of about
// 9.22e18 instead, losing some precision but keeping sign and size.
TEST(NumberTest, IntegerOverflowFallsBackToFloatingPoint) {
    const Number big = Number(std::numeric_limits<std::int64_t>::max()) + 1;
    EXPECT_TRUE(big.IsFraction());
    EXPECT_GT(big.AsDouble(), 9.2e18);
}

} // namespace
} // namespace qmon::cooling
