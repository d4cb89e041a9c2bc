#pragma once
// A number that remembers whether it is an integer or a fraction. Temperature arithmetic
// depends on it: integer operands divide with the result rounded toward negative infinity
// and stay integers, while any fraction makes the whole operation floating point. So
// Fahrenheit(-11) is 12 (-99 / 5 rounds down to -20) and SetTempRange(13) differs from
// SetTempRange(13.0).
//
// Values that only guard against text in a dynamic setting (a number where a string could
// be passed) are typed at compile time; Number only carries the integer/fraction choice.

#include <compare>
#include <concepts>
#include <cstdint>
#include <string>

namespace qmon::cooling {

class Number {
public:
    constexpr Number() = default;
    template <std::integral T>
    constexpr Number(T value) : integer_(true), int_(static_cast<std::int64_t>(value)) {}
    template <std::floating_point T>
    constexpr Number(T value) : integer_(false), double_(static_cast<double>(value)) {}

    constexpr bool IsInteger() const { return integer_; }
    constexpr bool IsFraction() const { return !integer_; }

    // The integer value; for a fraction, the fraction truncated (see Truncate).
    std::int64_t AsInteger() const;
    // The value as a double, whatever the kind.
    constexpr double AsDouble() const { return integer_ ? static_cast<double>(int_) : double_; }

    // Drops the fraction toward zero; the result is an integer. Fractions beyond the 64-bit
    // range saturate and a NaN gives 0.
    Number Truncate() const;
    // Rounds to `digits` decimals, ties away from zero, decided on the exact binary value
    // (so 2.675 rounds to 2.67). An integer stays the same integer.
    Number Round(int digits) const;

    // Decimal text: integers as digits, fractions in their shortest round-trip form with a
    // decimal point ("13.33", "10.0").
    std::string ToString() const;

    friend Number operator+(Number a, Number b);
    friend Number operator-(Number a, Number b);
    friend Number operator*(Number a, Number b);
    // Integer / integer is floor division (toward negative infinity); otherwise floating
    // division. Integer division by zero throws qmon::Error.
    friend Number operator/(Number a, Number b);
    friend Number operator-(Number a);

    // Numeric comparison across kinds: 13 == 13.0.
    friend bool operator==(Number a, Number b);
    friend std::partial_ordering operator<=>(Number a, Number b);

private:
    bool integer_ = true;
    std::int64_t int_ = 0;
    double double_ = 0.0;
};

// Floor division of integers (the quotient rounded toward negative infinity).
std::int64_t FloorDiv(std::int64_t a, std::int64_t b);

// Truncation of a double toward zero, saturating at the 64-bit range; NaN gives 0.
std::int64_t TruncateToInteger(double value);

// Python-2-style rounding to `digits` decimals: the nearest decimal, ties away from zero.
double RoundHalfAwayFromZero(double value, int digits);

} // namespace qmon::cooling
