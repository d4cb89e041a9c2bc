/*
 * Reads and writes the "key = value" text and converts single fields strictly. Parse cuts the text
 * into lines, trims them, joins section and key, and stores each pair through Set. entries_ holds
 * the pairs in order and index_ maps a key to its position in entries_, so whatever changes one
 * must keep the other in step. The typed getters fetch the text with Get, then pass it to
 * ParseInteger or ParseNumber or compare it directly. Failures leave through Fail as a board file
 * error that carries the caller's label.
 */
#include "board/core/key_value.h"

#include "platform/error.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qmon::board {
namespace {

[[noreturn]] void Fail(const std::string& text) {
    throw Error(error_kind::kBoardFile, text);
}

bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == '+';
}

bool IsValidKey(std::string_view key) {
    if (key.empty() || key.size() > 128) {
        return false;
    }
    for (char c : key) {
        if (!IsKeyChar(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

// A carriage return counts as blank, so text with CRLF line ends parses like any other. A newline
// is not stripped; Parse has already cut its lines there.
std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r')) {
        ++begin;
    }
    while (end > begin &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> SplitList(std::string_view text, char separator) {
    std::vector<std::string> parts;
    // Blank text gives no parts, but a gap between separators gives an empty one: "a,,b" yields
    // "a", "" and "b". With a space as separator, two spaces in a row also add an empty part.
    if (Trim(text).empty()) {
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find(separator, start);
        parts.push_back(
            Trim(text.substr(start, pos == std::string_view::npos ? text.npos : pos - start)));
        if (pos == std::string_view::npos) {
            break;
        }
        start = pos + 1;
    }
    return parts;
}

std::int64_t ParseInteger(std::string_view text, std::int64_t min, std::int64_t max,
                          const std::string& what) {
    const std::string t = Trim(text);
    std::int64_t value = 0;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // std::from_chars does not take a leading plus sign, so it is stepped over here.
    if (!t.empty() && t[0] == '+') {
        ++first;
    }
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // ptr must reach the end, so "12x" fails although 12 was read. A value too big for 64 bits
    // sets ec and is reported as not a whole number.
    if (t.empty() || ec != std::errc() || ptr != last) {
        Fail(what + ": '" + t + "' is not a whole number");
    }
    if (value < min || value > max) {
        Fail(what + ": " + t + " is outside " + std::to_string(min) + ".." + std::to_string(max));
    }
    return value;
}

double ParseNumber(std::string_view text, double min, double max, const std::string& what) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 64) {
        Fail(what + ": '" + t + "' is not a number");
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old ERANGE could be taken
    // for this call's result.
    errno = 0;
    const double value = std::strtod(t.c_str(), &end);
    // A number too small for a normal double reads as its nearest (subnormal or zero) value;
    // only a number beyond the largest double is refused.
    if (end != t.c_str() + t.size() || (errno == ERANGE && std::isinf(value)) ||
        !std::isfinite(value) || t.find_first_of("xXpP") != std::string::npos) {
        Fail(what + ": '" + t + "' is not a number");
    }
    if (value < min || value > max) {
        Fail(what + ": " + t + " is outside " + FormatNumber(min) + ".." + FormatNumber(max));
    }
    return value;
}

std::string FormatNumber(double value) {
    // The shortest plain decimal that reads back as the same double; exponents only for
    // magnitudes plain decimals cannot carry in a short text.
    char buffer[64];
    if (std::isfinite(value) && std::fabs(value) < 1e15) {
        // 266.67 fails as "267" and "266.7" and is returned at two decimals. The 1e15 limit and
        // the 17 decimals keep the text well within the buffer.
        for (int decimals = 0; decimals <= 17; ++decimals) {
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
            if (std::strtod(buffer, nullptr) == value) {
                return buffer;
            }
        }
    }
    // Reached for NaN, infinities, magnitudes from 1e15 up and tiny values such as 1e-20, which 17
    // decimals cannot hold. Seventeen significant digits are enough to read back any finite
    // double.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

KeyValueText KeyValueText::Parse(std::string_view text, const std::string& what) {
    KeyValueText kv;
    kv.what_ = what;
    std::string section;
    std::size_t line_no = 0;
    std::size_t pos = 0;
    if (text.find('\0') != std::string_view::npos) {
        Fail(what + ": the file holds binary data, not text");
    }
    while (pos <= text.size()) {
        const std::size_t eol = text.find('\n', pos);
        const std::string_view raw =
            text.substr(pos, eol == std::string_view::npos ? text.npos : eol - pos);
        ++line_no;
        // One past the end is what stops the loop after the last line. A pos equal to size() would
        // still meet the loop condition and never move on.
        pos = eol == std::string_view::npos ? text.size() + 1 : eol + 1;
        const std::string line = Trim(raw);
        const std::string where = what + ": line " + std::to_string(line_no);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']' || !IsValidKey(line.substr(1, line.size() - 2))) {
                Fail(where + ": malformed section header '" + line + "'");
            }
            section = line.substr(1, line.size() - 2) + ".";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            Fail(where + ": expected 'key = value', found '" + line + "'");
        }
        // The section is joined on before the checks, so the length limit and the duplicate test
        // apply to the full name. Only the first '=' splits the line, so a value may hold more of
        // them.
        const std::string key = section + Trim(std::string_view(line).substr(0, eq));
        if (!IsValidKey(key)) {
            Fail(where + ": invalid key '" + key + "'");
        }
        if (kv.Has(key)) {
            Fail(where + ": key '" + key + "' appears twice");
        }
        kv.Set(key, Trim(std::string_view(line).substr(eq + 1)));
    }
    return kv;
}

const std::string& KeyValueText::Get(const std::string& key) const {
    const auto it = index_.find(key);
    if (it == index_.end()) {
        Fail(what_ + ": missing key '" + key + "'");
    }
    return entries_[it->second].second;
}

std::string KeyValueText::GetOr(const std::string& key, const std::string& fallback) const {
    const auto it = index_.find(key);
    return it == index_.end() ? fallback : entries_[it->second].second;
}

void KeyValueText::Set(const std::string& key, const std::string& value) {
    const auto it = index_.find(key);
    if (it != index_.end()) {
        entries_[it->second].second = value;
        return;
    }
    // The size before the append is the position the new pair will get, so this must come before
    // emplace_back.
    index_[key] = entries_.size();
    entries_.emplace_back(key, value);
}

bool KeyValueText::Erase(const std::string& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) {
        return false;
    }
    // Pairs after the erased one move down by one place, which makes their stored positions stale,
    // so the whole index is rebuilt.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        index_[entries_[i].first] = i;
    }
    return true;
}

std::int64_t KeyValueText::GetInt(const std::string& key, std::int64_t min,
                                  std::int64_t max) const {
    return ParseInteger(Get(key), min, max, what_ + ": " + key);
}

double KeyValueText::GetDouble(const std::string& key, double min, double max) const {
    return ParseNumber(Get(key), min, max, what_ + ": " + key);
}

bool KeyValueText::GetBool(const std::string& key) const {
    const std::string& v = Get(key);
    if (v == "1" || v == "yes" || v == "true") {
        return true;
    }
    if (v == "0" || v == "no" || v == "false") {
        return false;
    }
    Fail(what_ + ": " + key + ": '" + v + "' is not yes/no");
}

std::string KeyValueText::Serialize() const {
    std::string out;
    // Keys are written in full, while section headers and comments are not kept: a "[board]" block
    // comes back as "board.name = ..." lines.
    for (const auto& [key, value] : entries_) {
        out += key + " = " + value + "\n";
    }
    return out;
}

} // namespace qmon::board
