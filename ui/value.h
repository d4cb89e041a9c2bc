#pragma once
// Values that value sources hand to widgets. Whether a number is whole or a fraction
// changes results (integer division rounds down, fractions divide exactly), so a Number
// keeps that distinction.

#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qmon::ui {

class Number {
public:
    Number() = default;
    Number(int value) : value_(static_cast<std::int64_t>(value)) {}
    Number(long value) : value_(static_cast<std::int64_t>(value)) {}
    Number(long long value) : value_(static_cast<std::int64_t>(value)) {}
    Number(double value) : value_(value) {}

    bool IsWhole() const { return std::holds_alternative<std::int64_t>(value_); }
    std::int64_t Whole() const {
        return IsWhole() ? std::get<std::int64_t>(value_)
                         : static_cast<std::int64_t>(std::get<double>(value_));
    }
    double Real() const {
        return IsWhole() ? static_cast<double>(std::get<std::int64_t>(value_))
                         : std::get<double>(value_);
    }

    friend bool operator==(const Number& a, const Number& b) { return a.Real() == b.Real(); }

private:
    std::variant<std::int64_t, double> value_{std::int64_t{0}};
};

// Sum and difference keep whole numbers whole.
inline Number operator+(const Number& a, const Number& b) {
    if (a.IsWhole() && b.IsWhole()) {
        return Number(static_cast<long long>(a.Whole() + b.Whole()));
    }
    return Number(a.Real() + b.Real());
}
inline Number operator-(const Number& a, const Number& b) {
    if (a.IsWhole() && b.IsWhole()) {
        return Number(static_cast<long long>(a.Whole() - b.Whole()));
    }
    return Number(a.Real() - b.Real());
}

// A fan's reading: its speed is the number shown, its duty in percent the bar.
struct FanReading {
    Number rpm;
    Number duty;
    friend bool operator==(const FanReading&, const FanReading&) = default;
};

// A widget value: nothing, one number, a list of numbers (a zone's reading with its low and
// high limits, one number per series), a text or a fan's reading.
using Value = std::variant<std::monostate, Number, std::vector<Number>, std::string, FanReading>;

// A canvas position or a pair of whole numbers.
struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Rounds to the nearest integer, halves away from zero.
inline std::int64_t RoundHalfAway(double value) {
    return static_cast<std::int64_t>(std::round(value));
}

// Integer division rounding toward negative infinity.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

} // namespace qmon::ui
