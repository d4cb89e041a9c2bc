#pragma once
// Numbers as the preset file holds them: plain decimal text with "." as the decimal point.
// Integers are digits with an optional minus sign ("-10", "65"); fractions take their
// shortest form of at most 12 significant digits and always show a decimal point ("10.0",
// "13.33", "-6.67").

#include <cstdint>
#include <string>

namespace qmon::tuning {

std::string FormatPresetInteger(std::int64_t value);
std::string FormatPresetFraction(double value);

// Strict readers of a value's text (already trimmed). `what` names the value in the error
// ("preset one.minoff"). Throws qmon::Error when the text is not a number of that kind.
std::int64_t ParsePresetInteger(const std::string& text, const std::string& what);
double ParsePresetFraction(const std::string& text, const std::string& what);

// Floor division of integers (rounds toward negative infinity, as the temperature
// arithmetic does for whole numbers).
std::int64_t FloorDiv(std::int64_t numerator, std::int64_t denominator);

// Drops the fraction toward zero; throws qmon::Error when the value is not finite or does
// not fit a 64-bit integer.
std::int64_t Truncate(double value);

} // namespace qmon::tuning
