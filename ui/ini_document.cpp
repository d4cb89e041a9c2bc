/*
 * Parses INI text into named sections plus a set of defaults, and looks values up with their
 * references expanded. Parse stores values unexpanded and throws an error with the line number on
 * malformed input. Raw finds a stored value, first in the section and then in the defaults; Get
 * builds on it and expands "%(name)s" through Interpolate. Bad references therefore show up only
 * when a value is fetched, not while parsing.
 */
#include "ui/ini_document.h"

#include "platform/error.h"

#include <algorithm>
#include <cctype>

namespace qmon::ui {

namespace {

// Levels count the fetched value itself as 1, so the limit also ends a key that refers to itself.
constexpr int kMaxInterpolationDepth = 10;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string LineError(int line, const std::string& what) {
    return "skin file line " + std::to_string(line) + ": " + what;
}

} // namespace

std::string ToLower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char matters: std::tolower is undefined for negative values other
        // than EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (IsBlank(text[begin]) || text[begin] == '\n')) {
        ++begin;
    }
    while (end > begin && (IsBlank(text[end - 1]) || text[end - 1] == '\n')) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument document;
    Entries* current = nullptr;
    std::string* lastValue = nullptr;
    int lineNumber = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(position, end - position);
        // For a last line without a newline this lands one past the end of the text, which ends
        // the loop.
        position = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find('\0') != std::string_view::npos) {
            throw Error(LineError(lineNumber, "contains a NUL byte"));
        }
        const std::string trimmed = Trim(line);
        // A comment mark counts only in the first column; an indented one is continuation text.
        // Blank and comment lines leave `lastValue` alone, so a continuation may follow them.
        if (trimmed.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        // Any indented text extends the previous value, even if it looks like a header or an
        // entry: "a=1" followed by "  b=2" gives a the value "1\nb=2". A ';' is not cut off here.
        if (IsBlank(line[0])) {
            if (lastValue == nullptr) {
                throw Error(LineError(lineNumber, "continuation line without an entry"));
            }
            *lastValue += "\n" + trimmed;
            continue;
        }
        if (line[0] == '[') {
            // The last ']' closes the name, so the name may contain ']' and text after it is
            // ignored. "[a]" has its bracket at 2; "[]" has it at 1 and is rejected.
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || close < 2) {
                throw Error(LineError(lineNumber, "bad section header"));
            }
            const std::string name(line.substr(1, close - 1));
            // DEFAULT fills the fallback entries and never becomes a section, so HasSection and
            // Sections do not report it.
            if (name == "DEFAULT") {
                current = &document.defaults_;
            } else {
                // A repeated header reopens the same section, which keeps its first place in the
                // order.
                if (document.sections_.count(name) == 0) {
                    document.order_.push_back(name);
                }
                current = &document.sections_[name];
            }
            // Without this, an indented line right after a header would extend a value of the
            // section before.
            lastValue = nullptr;
            continue;
        }
        if (current == nullptr) {
            throw Error(LineError(lineNumber, "entry before the first section header"));
        }
        // Whichever separator comes first splits the line: "a:b=c" gives key "a" and value "b=c".
        const std::size_t separator = line.find_first_of(":=");
        if (separator == std::string_view::npos) {
            throw Error(LineError(lineNumber, "entry without ':' or '='"));
        }
        const std::string key = ToLower(Trim(line.substr(0, separator)));
        if (key.empty()) {
            throw Error(LineError(lineNumber, "entry without a key"));
        }
        std::string_view rawValue = line.substr(separator + 1);
        // A ';' starts a comment only after a blank: "x=1 ;note" gives "1", while "x=a;b" and
        // "x=;b" keep theirs.
        const std::size_t semicolon = rawValue.find(';');
        if (semicolon != std::string_view::npos) {
            // The character before the ";" in the line (the separator when it is first).
            const char before = semicolon > 0 ? rawValue[semicolon - 1] : line[separator];
            if (IsBlank(before)) {
                rawValue = rawValue.substr(0, semicolon);
            }
        }
        // A key given again in the same section replaces the earlier value.
        std::string& value = (*current)[key];
        value = Trim(rawValue);
        lastValue = &value;
    }
    return document;
}

bool IniDocument::HasSection(const std::string& section) const {
    return sections_.count(section) != 0;
}

// A key found only in the defaults counts as present in every existing section.
bool IniDocument::HasKey(const std::string& section, const std::string& key) const {
    return HasSection(section) && Raw(section, key).has_value();
}

std::vector<std::string> IniDocument::Sections() const {
    return order_;
}

// An unknown section still falls through to the defaults, which is why HasKey and Get check the
// section first.
std::optional<std::string> IniDocument::Raw(const std::string& section,
                                            const std::string& key) const {
    const std::string lower = ToLower(key);
    auto found = sections_.find(section);
    if (found != sections_.end()) {
        auto entry = found->second.find(lower);
        if (entry != found->second.end()) {
            return entry->second;
        }
    }
    auto entry = defaults_.find(lower);
    if (entry != defaults_.end()) {
        return entry->second;
    }
    return std::nullopt;
}

std::string IniDocument::Get(const std::string& section, const std::string& key) const {
    if (!HasSection(section)) {
        throw Error("skin file has no section \"" + section + "\"");
    }
    const auto raw = Raw(section, key);
    if (!raw) {
        throw Error("skin section \"" + section + "\" has no key \"" + key + "\"");
    }
    return Interpolate(section, *raw, 1);
}

// References are looked up in the section asked for, even when the value came from the defaults.
// With a default path "%(dir)s/a" and dir "x" in the section, path gives "x/a".
std::string IniDocument::Interpolate(const std::string& section, const std::string& value,
                                     int depth) const {
    if (depth > kMaxInterpolationDepth) {
        throw Error("skin section \"" + section + "\": references nested too deeply in \"" + value +
                    "\"");
    }
    std::string result;
    std::size_t i = 0;
    while (i < value.size()) {
        const char c = value[i];
        if (c != '%') {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 < value.size() && value[i + 1] == '%') {
            result += '%';
            i += 2;
            continue;
        }
        if (i + 1 < value.size() && value[i + 1] == '(') {
            const std::size_t close = value.find(")s", i + 2);
            if (close == std::string::npos) {
                throw Error("skin section \"" + section + "\": bad reference in \"" + value + "\"");
            }
            const std::string name = value.substr(i + 2, close - (i + 2));
            const auto referenced = Raw(section, name);
            if (!referenced) {
                throw Error("skin section \"" + section + "\": reference to missing key \"" + name +
                            "\"");
            }
            // The expanded text is appended and not scanned again, so a '%' that came from "%%"
            // inside it stays literal.
            result += Interpolate(section, *referenced, depth + 1);
            i = close + 2;
            continue;
        }
        throw Error("skin section \"" + section + "\": '%' must be followed by '%' or '(' in \"" +
                    value + "\"");
    }
    return result;
}

} // namespace qmon::ui
