#pragma once
// The grammar of a widget's skin entry (no Qt): properties separated by ";", each a name,
// ":" and a value; the value loses blanks, parentheses and double quotes at both ends and
// splits at "," into trimmed items.

#include "ui/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace qmon::ui {

struct RawProperty {
    std::string name;
    std::vector<std::string> items;
};

// Throws qmon::Error for a property without ":" or without a name. Empty properties (as
// after a final ";") are skipped.
std::vector<RawProperty> SplitVarList(std::string_view value);

// "12x40" -> {12, 40}.
Point ParseCoordinate(const std::string& item);
// "0-110" -> {0, 110}; the hyphen separates, so bounds are never negative.
Point ParseRange(const std::string& item);
// A decimal integer with an optional sign; throws qmon::Error otherwise or on overflow.
int ParseInt(const std::string& item);

// What kind of item a property holds.
enum class PropertyKind { Coordinate, Range, Image, BitmapFont, Sectional, Font, Text };
PropertyKind KindOfProperty(const std::string& name);

} // namespace qmon::ui
