/*
 * Reads one sysfs value as text or as a 64-bit integer. A failure at either stage, reading or
 * parsing, comes back as an empty optional, so a caller cannot tell a missing file from a
 * malformed one.
 */
#include "host/hwmon/attribute.h"

#include "platform/small_file.h"

#include <charconv>

namespace qmon::host {

std::optional<std::string> ReadAttribute(const std::string& path) {
    auto data = platform::ReadSmallFile(path, kMaxAttributeBytes);
    if (data && !data->empty() && data->back() == '\n') {
        data->pop_back();
    }
    return data;
}

std::optional<std::int64_t> ParseIntegerAttribute(const std::string& text) {
    std::size_t end = text.size();
    // ReadAttribute drops a single newline only, so a file holding "45 \n" still arrives here as
    // "45 ".
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    const char* first = text.data();
    const char* last = text.data() + end;
    if (first != last && *first == '+') {
        ++first;
        // from_chars takes a minus sign of its own; "+-5" is not a number.
        if (first != last && *first == '-') {
            return std::nullopt;
        }
    }
    if (first == last) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    // from_chars stops at the first character it cannot use: "12x" yields 12 with ptr short of
    // last.
    if (ec != std::errc() || ptr != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> ReadIntegerAttribute(const std::string& path) {
    const auto text = ReadAttribute(path);
    if (!text) {
        return std::nullopt;
    }
    return ParseIntegerAttribute(*text);
}

} // namespace qmon::host
