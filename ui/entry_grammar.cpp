/*
 * Turns the text of a skin entry into named properties and converts single items to numbers or
 * pairs. SplitVarList cuts the text at semicolons, then at a colon and at commas; KindOfProperty
 * classifies a property by its name, and the Parse functions convert one item each. Nothing keeps
 * state between calls, and malformed text ends in an Error that quotes it.
 */
#include "ui/entry_grammar.h"

#include "platform/error.h"
#include "ui/ini_document.h"

#include <charconv>

namespace qmon::ui {

namespace {

// A run of these characters goes whether or not they pair up; text made of nothing else becomes
// empty.
std::string StripEnds(const std::string& text) {
    static const std::string strip = "()\"";
    const std::size_t begin = text.find_first_not_of(strip);
    if (begin == std::string::npos) {
        return std::string();
    }
    const std::size_t end = text.find_last_not_of(strip);
    return text.substr(begin, end - begin + 1);
}

// Keeps empty parts, so there is one part more than there are separators: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty part.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

Point ParsePair(const std::string& item, char separator, const char* what) {
    const auto parts = SplitAt(item, separator);
    if (parts.size() != 2) {
        throw Error(std::string("bad ") + what + " \"" + item +
                    "\": expected two numbers joined by '" + separator + "'");
    }
    return {ParseInt(parts[0]), ParseInt(parts[1])};
}

} // namespace

std::vector<RawProperty> SplitVarList(std::string_view value) {
    std::vector<RawProperty> properties;
    for (const std::string& part : SplitAt(std::string(value), ';')) {
        if (Trim(part).empty()) {
            continue;
        }
        // Only the first colon separates, so a value may contain further ones.
        const std::size_t colon = part.find(':');
        if (colon == std::string::npos) {
            throw Error("skin property \"" + Trim(part) + "\" has no ':'");
        }
        RawProperty property;
        property.name = Trim(part.substr(0, colon));
        if (property.name.empty()) {
            throw Error("skin property \"" + Trim(part) + "\" has no name");
        }
        // Trimming first exposes the parentheses to StripEnds, and the items are trimmed again
        // afterwards: " ( 12x40 , 3 ) " gives "12x40" and "3".
        const std::string stripped = StripEnds(Trim(part.substr(colon + 1)));
        for (const std::string& item : SplitAt(stripped, ',')) {
            property.items.push_back(Trim(item));
        }
        properties.push_back(std::move(property));
    }
    return properties;
}

int ParseInt(const std::string& item) {
    const std::string text = Trim(item);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars accepts a minus but no plus sign, so a plus is skipped by hand.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Comparing stop with end rejects trailing characters, so "12px" fails instead of giving 12.
    if (text.empty() || error != std::errc() || stop != end) {
        throw Error("\"" + item + "\" is not a whole number");
    }
    return value;
}

Point ParseCoordinate(const std::string& item) {
    return ParsePair(item, 'x', "coordinate");
}

Point ParseRange(const std::string& item) {
    return ParsePair(item, '-', "range");
}

PropertyKind KindOfProperty(const std::string& name) {
    if (name == "anchor" || name == "fontPos" || name == "fontPos2" || name == "barPos") {
        return PropertyKind::Coordinate;
    }
    if (name == "range") {
        return PropertyKind::Range;
    }
    if (name == "img" || name == "btnImg" || name == "altImg" || name == "altBtnImg") {
        return PropertyKind::Image;
    }
    if (name == "bmpFont" || name == "bmpFont2") {
        return PropertyKind::BitmapFont;
    }
    if (name == "sectional" || name == "sectional2" || name == "sectional3" ||
        name == "sectional4") {
        return PropertyKind::Sectional;
    }
    if (name == "font") {
        return PropertyKind::Font;
    }
    return PropertyKind::Text;
}

} // namespace qmon::ui
