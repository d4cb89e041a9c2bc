/*
 * Turns raw text into key/value maps and mount entries, line by line. The line and field splitters
 * return views into the caller's text; keys and values are copied into strings when stored, so the
 * results outlive the input. A line that doesn't fit is skipped without a report, so the caller
 * sees a missing key rather than an error. Repeated keys differ by parser: the first value wins
 * within a cpuinfo block, the last in the other maps.
 */
#include "platform/cimv2/text_facts.h"

#include <charconv>

namespace qmon::cimv2 {
namespace {

// Empty lines are kept, since ParseCpuInfo needs them as block separators, but a final newline
// adds no extra line: "a\n\nb\n" gives a, an empty line and b.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        if (nl == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, nl));
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        // Trailing blanks leave start at the end of the line, which would otherwise add an empty
        // field.
        if (i > start) {
            fields.push_back(line.substr(start, i - start));
        }
    }
    return fields;
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

std::string DecodeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits after the backslash; anything else is copied as it
        // stands. For \040 the value is 0*64 + 4*8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            const int v =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three digits can reach 511 (\777), so the mask keeps the low eight bits.
            out.push_back(static_cast<char>(v & 0xFF));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::string UnquoteOsReleaseValue(std::string_view v) {
    v = TrimBlanks(v);
    // The size check keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        const char quote = v.front();
        v = v.substr(1, v.size() - 2);
        std::string out;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Backslashes escape only inside double quotes: "a\"b" becomes a"b, while
            // single-quoted text keeps them.
            if (quote == '"' && v[i] == '\\' && i + 1 < v.size()) {
                out.push_back(v[++i]);
            } else {
                out.push_back(v[i]);
            }
        }
        return out;
    }
    return std::string(v);
}

} // namespace

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
    text = TrimBlanks(text);
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Leftover characters as in 12x, a leading sign, or a value too large for 64 bits all give
    // nullopt.
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

std::vector<CpuInfoBlock> ParseCpuInfo(std::string_view text) {
    std::vector<CpuInfoBlock> blocks;
    CpuInfoBlock current;
    for (std::string_view line : SplitLines(text)) {
        if (TrimBlanks(line).empty()) {
            if (!current.empty()) {
                blocks.push_back(std::move(current));
                // A moved-from map has an unspecified state, so it is cleared before the next
                // block fills it.
                current.clear();
            }
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string key(TrimBlanks(line.substr(0, colon)));
        if (key.empty()) {
            continue;
        }
        // A second "processor" line without a blank line between starts a new block.
        if (key == "processor" && current.count(key) != 0) {
            blocks.push_back(std::move(current));
            current.clear();
        }
        current.emplace(key, std::string(TrimBlanks(line.substr(colon + 1))));
    }
    // Text that ends without a blank line still has its last block pending here.
    if (!current.empty()) {
        blocks.push_back(std::move(current));
    }
    return blocks;
}

std::map<std::string, std::uint64_t> ParseMemInfo(std::string_view text) {
    std::map<std::string, std::uint64_t> values;
    for (std::string_view line : SplitLines(text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string key(TrimBlanks(line.substr(0, colon)));
        std::string_view rest = TrimBlanks(line.substr(colon + 1));
        // The unit must go before ParseUnsigned, which refuses trailing text: "16384000 kB"
        // becomes 16384000. A number with no unit is stored unscaled.
        if (rest.size() >= 2 &&
            (rest.substr(rest.size() - 2) == "kB" || rest.substr(rest.size() - 2) == "KB")) {
            rest = TrimBlanks(rest.substr(0, rest.size() - 2));
        }
        if (const auto v = ParseUnsigned(rest); v && !key.empty()) {
            values[key] = *v;
        }
    }
    return values;
}

std::map<std::string, std::string> ParseOsRelease(std::string_view text) {
    std::map<std::string, std::string> values;
    for (std::string_view line : SplitLines(text)) {
        line = TrimBlanks(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) {
            continue;
        }
        values[std::string(TrimBlanks(line.substr(0, eq)))] =
            UnquoteOsReleaseValue(line.substr(eq + 1));
    }
    return values;
}

std::vector<MountEntry> ParseMounts(std::string_view text) {
    std::vector<MountEntry> mounts;
    for (std::string_view line : SplitLines(text)) {
        // Splitting comes before decoding, so that a space written as \040 inside a path doesn't
        // break the field in two.
        const auto fields = SplitFields(line);
        if (fields.size() < 3) {
            continue;
        }
        mounts.push_back(MountEntry{DecodeMountField(fields[0]), DecodeMountField(fields[1]),
                                    DecodeMountField(fields[2])});
    }
    return mounts;
}

} // namespace qmon::cimv2
