/*
 * Converts integers and fractions to the text stored in the preset file and back, and adds two
 * rounding helpers for whole numbers. The readers accept a text only if all of it is a number of
 * the wanted kind, and name the value in the error otherwise.
 */
#include "tuning/preset_numbers.h"

#include "platform/error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qmon::tuning {

std::string FormatPresetInteger(std::int64_t value) {
    return std::to_string(value);
}

std::string FormatPresetFraction(double value) {
    if (!std::isfinite(value)) {
        throw Error("A preset value is not a finite number");
    }
    if (value == 0) {
        return "0.0"; // also for -0.0
    }
    char buffer[64];
    // "%.12g" drops trailing zeros, so 10.0 becomes "10" here and gets its ".0" back below, while
    // 13.33 stays "13.33".
    std::snprintf(buffer, sizeof buffer, "%.12g", value);
    std::string text = buffer;
    if (text.find_first_of("eE") != std::string::npos) {
        // Far outside any temperature or duty: write it out in full rather than in
        // exponent form, which the reader accepts but a person editing the file may not.
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
        text = buffer;
        if (text.size() > 40) {
            throw Error("A preset value is too large to store: " + text);
        }
    }
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

namespace {

Error BadValue(const std::string& text, const std::string& what, const char* kind) {
    return Error("The preset file holds \"" + text + "\" for " + what + ", which is not " + kind);
}

} // namespace

std::int64_t ParsePresetInteger(const std::string& text, const std::string& what) {
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars takes no leading plus sign, so it is skipped by hand. A lone "+" leaves an
    // empty range, which is refused below.
    if (first != last && *first == '+') {
        ++first;
    }
    const auto result = std::from_chars(first, last, value);
    // Stopping before the end is an error too, so "12x" and "10.0" are refused, as is a number too
    // large for 64 bits.
    if (first == last || result.ec != std::errc() || result.ptr != last) {
        throw BadValue(text, what, "a whole number");
    }
    return value;
}

double ParsePresetFraction(const std::string& text, const std::string& what) {
    double value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    // Decimal notation only: no hexadecimal, infinity or not-a-number.
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')) {
            throw BadValue(text, what, "a number");
        }
    }
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (first == last || result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
        throw BadValue(text, what, "a number");
    }
    return value;
}

std::int64_t FloorDiv(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    // Division truncates toward zero, so an inexact quotient of operands with opposite signs is
    // one too high: -7 / 2 gives -3 and is lowered to -4, while 7 / 2 stays 3.
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) {
        --quotient;
    }
    return quotient;
}

std::int64_t Truncate(double value) {
    const double whole = std::trunc(value);
    // Both bounds lie just inside the 64-bit range, because casting a double outside it is
    // undefined.
    if (!std::isfinite(whole) || whole < -9.2e18 || whole > 9.2e18) {
        throw Error("A temperature value is out of range");
    }
    return static_cast<std::int64_t>(whole);
}

} // namespace qmon::tuning
