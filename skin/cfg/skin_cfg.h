#pragma once
// A small reader of the skin file dialect, independent of the program's own reader: used
// by the skin preview and the skin's tests to check QMON.cfg from the outside.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmon::skin {

class SkinConfig {
public:
    // Parses the text; throws qmon::Error for a line that is neither a section, an entry,
    // a comment, a continuation nor blank, and for an entry before the first section.
    static SkinConfig Parse(std::string_view text);
    static SkinConfig Load(const std::string& path);

    bool HasSection(const std::string& section) const;
    // Sections in file order (without "DEFAULT").
    std::vector<std::string> Sections() const;
    // The keys written in `section` itself, lower-cased, in file order.
    std::vector<std::string> Keys(const std::string& section) const;
    // The value of `key` (any case) in `section` or in "DEFAULT", interpolated; absent when
    // neither has it. Throws for a bad or circular interpolation.
    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    std::string Require(const std::string& section, const std::string& key) const;

private:
    std::string Interpolate(const std::string& section, const std::string& value, int depth) const;
    std::optional<std::string> Raw(const std::string& section, const std::string& key) const;

    std::vector<std::string> order_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections_;
};

// One property of a widget entry: its name and its items (parentheses and quotes stripped
// from the value's ends, split at ",", trimmed).
struct Property {
    std::string name;
    std::vector<std::string> items;
};

// Splits a widget entry at ";" into properties; throws for a property without ":".
std::vector<Property> SplitEntry(std::string_view value);
// The property named `name`, or nullptr.
const Property* FindProperty(const std::vector<Property>& props, const std::string& name);

// "12x40" -> (12, 40); "0-110" -> (0, 110). Both throw qmon::Error for malformed items.
std::pair<int, int> ParseXY(const std::string& item);
std::pair<int, int> ParseRange(const std::string& item);
int ParseNumber(const std::string& item);

std::string Trim(std::string_view s);
std::string Lower(std::string s);

} // namespace qmon::skin
