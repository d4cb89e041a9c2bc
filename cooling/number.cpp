/*
 * Implements a number that is either a 64-bit integer or a double. Two integers are combined and
 * compared as integers; as soon as one operand is a double, both are converted. Doubles turned
 * into integers are truncated and saturate at the 64-bit limits. The text form keeps the two kinds
 * apart, so a whole double still shows a decimal point or an exponent.
 */
#include "cooling/number.h"

#include "platform/error.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qmon::cooling {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    if (b == 0) {
        throw Error("integer division by zero");
    }
    // The true quotient, 2^63, does not fit, and both / and % would be undefined for this pair, so
    // it is caught before either runs.
    if (a == std::numeric_limits<std::int64_t>::min() && b == -1) {
        return std::numeric_limits<std::int64_t>::max();
    }
    std::int64_t q = a / b;
    // C++ division truncates toward zero, so an inexact quotient with operands of opposite sign is
    // one too high: -7 / 2 gives -3 with remainder -1 and becomes -4.
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

std::int64_t TruncateToInteger(double value) {
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
    // settled before the cast. In range, 2.9 gives 2 and -2.9 gives -2.
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value); // conversion truncates toward zero
}

double RoundHalfAwayFromZero(double value, int digits) {
    if (!std::isfinite(value) || digits < 0 || digits > 22) {
        return value;
    }
    const double scale = std::pow(10.0, digits); // exact for 0..22
    const double magnitude = std::fabs(value);
    const double scaled = magnitude * scale;
    if (scaled >= 4503599627370496.0) { // 2^52: no fraction left at this scale
        return value;
    }
    // The product's rounding error, exactly: the true product is scaled + error.
    const double error = std::fma(magnitude, scale, -scaled);
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole; // exact
    // An apparent tie may come from rounding in the product. 2.675 is stored slightly below its
    // decimal value; times 100 it becomes exactly 267.5, but the error is negative, so it rounds
    // down to 2.67. A real tie such as 2.5 at 0 digits has error 0 and goes up to 3.
    const bool up = fraction > 0.5 || (fraction == 0.5 && error >= 0.0);
    const double rounded = (whole + (up ? 1.0 : 0.0)) / scale;
    // The work was done on the magnitude, so -2.5 becomes -3.
    return std::copysign(rounded, value);
}

std::int64_t Number::AsInteger() const {
    return integer_ ? int_ : TruncateToInteger(double_);
}

Number Number::Truncate() const {
    return Number(AsInteger());
}

Number Number::Round(int digits) const {
    if (integer_) {
        return *this;
    }
    return Number(RoundHalfAwayFromZero(double_, digits));
}

std::string Number::ToString() const {
    if (integer_) {
        return std::to_string(int_);
    }
    if (std::isnan(double_)) {
        return "nan";
    }
    if (std::isinf(double_)) {
        return double_ < 0 ? "-inf" : "inf";
    }
    char buffer[64];
    const double magnitude = std::fabs(double_);
    // Zero falls outside this range and takes the other branch, which prints it as 0 before the
    // suffix is added. The longest text here has a sign, 16 digits, a point and 25 decimals, which
    // fits the buffer.
    if (magnitude >= 1e-4 && magnitude < 1e16) {
        // Plain decimal notation with the fewest decimals that read back exactly.
        for (int decimals = 0; decimals <= 25; ++decimals) {
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, double_);
            if (std::strtod(buffer, nullptr) == double_) {
                break;
            }
        }
    } else {
        // Seventeen significant digits are enough to read any double back exactly, so the loop
        // ends with a faithful text.
        for (int precision = 1; precision <= 17; ++precision) {
            std::snprintf(buffer, sizeof buffer, "%.*g", precision, double_);
            if (std::strtod(buffer, nullptr) == double_) {
                break;
            }
        }
    }
    std::string text = buffer;
    // Marks a whole double as such: 5.0 prints as 5 and becomes 5.0, while 1e+20 already has its
    // exponent.
    if (text.find_first_of(".en") == std::string::npos) {
        text += ".0";
    }
    return text;
}

namespace {

// Integer arithmetic that cannot overflow silently: a result beyond 64 bits falls back to
// floating point, which is what a caller would see from numbers that large anyway.
template <typename IntOp, typename DoubleOp>
Number Apply(Number a, Number b, IntOp int_op, DoubleOp double_op) {
    if (a.IsInteger() && b.IsInteger()) {
        std::int64_t result = 0;
        // The operation returns true on overflow. The largest integer plus 1 therefore skips this
        // return and gives 2^63 as a double.
        if (!int_op(a.AsInteger(), b.AsInteger(), &result)) {
            return Number(result);
        }
    }
    return Number(double_op(a.AsDouble(), b.AsDouble()));
}

} // namespace

Number operator+(Number a, Number b) {
    return Apply(
        a, b,
        [](std::int64_t x, std::int64_t y, std::int64_t* r) {
            return __builtin_add_overflow(x, y, r);
        },
        [](double x, double y) { return x + y; });
}

Number operator-(Number a, Number b) {
    return Apply(
        a, b,
        [](std::int64_t x, std::int64_t y, std::int64_t* r) {
            return __builtin_sub_overflow(x, y, r);
        },
        [](double x, double y) { return x - y; });
}

Number operator*(Number a, Number b) {
    return Apply(
        a, b,
        [](std::int64_t x, std::int64_t y, std::int64_t* r) {
            return __builtin_mul_overflow(x, y, r);
        },
        [](double x, double y) { return x * y; });
}

Number operator/(Number a, Number b) {
    // Two integers give a floored integer: 7 / 2 is 3, but 7 / 2.0 is 3.5. An integer zero divisor
    // throws, whereas division in floating point yields an infinity or NaN.
    if (a.IsInteger() && b.IsInteger()) {
        return Number(FloorDiv(a.AsInteger(), b.AsInteger()));
    }
    return Number(a.AsDouble() / b.AsDouble());
}

Number operator-(Number a) {
    // Going through subtraction brings the overflow check along: negating the smallest integer
    // gives 2^63 as a double.
    return Number(0) - a;
}

bool operator==(Number a, Number b) {
    if (a.IsInteger() && b.IsInteger()) {
        return a.AsInteger() == b.AsInteger();
    }
    // An integer equals a double of the same value, so 3 == 3.0. Integers beyond 2^53 may be
    // rounded by the conversion.
    return a.AsDouble() == b.AsDouble();
}

// The ordering is partial because a NaN is neither less than, equal to nor greater than another
// number.
std::partial_ordering operator<=>(Number a, Number b) {
    if (a.IsInteger() && b.IsInteger()) {
        return a.AsInteger() <=> b.AsInteger();
    }
    return a.AsDouble() <=> b.AsDouble();
}

} // namespace qmon::cooling
