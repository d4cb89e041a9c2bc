/*
 * Reads INI-like skin text into sections of key and value pairs and serves the values with their
 * references filled in. SkinConfig::Parse cuts the text line by line into sections_, which keeps
 * each section's entries in file order. Raw searches the section and then DEFAULT, and Get passes
 * what it finds through Interpolate. SplitEntry and the number parsers take a fetched value
 * further: an entry becomes properties, a property items, an item one or two integers. Text that
 * does not fit the dialect throws Error.
 */
#include "skin/cfg/skin_cfg.h"

#include "platform/atomic_file.h"
#include "platform/error.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace qmon::skin {

std::string Trim(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return std::string(s.substr(b, e - b));
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

namespace {

// Cuts an inline comment: a ";" or "#"... only ";" with a blank right before it counts.
std::string CutInlineComment(const std::string& value) {
    // Starts at 1 because a ";" needs a blank before it, which also keeps value[i - 1] in range.
    // Widget entries use a bare ";" as separator, so "a:1;b:2 ; note" gives "a:1;b:2 " and the
    // callers trim the blank left over.
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] == ';' && std::isspace(static_cast<unsigned char>(value[i - 1]))) {
            return value.substr(0, i);
        }
    }
    return value;
}

} // namespace

SkinConfig SkinConfig::Parse(std::string_view text) {
    SkinConfig cfg;
    std::string section;
    // The entry that a continuation line extends. Growing the vector may move its elements, so the
    // pointer is taken anew after each emplace_back; a section header clears it, while blank and
    // comment lines leave it alone.
    std::pair<std::string, std::string>* last = nullptr;
    size_t line_no = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') {
            if (end == text.size()) {
                break;
            }
            continue;
        }
        // Indentation is tested before the other forms: below an entry, an indented "[x]" or "a =
        // b" is more text for that entry. Right after a section header last is null, and the same
        // line counts as a header or an entry.
        if (std::isspace(static_cast<unsigned char>(line[0])) && last != nullptr) {
            last->second += "\n" + Trim(CutInlineComment(trimmed));
        } else if (trimmed.front() == '[' && trimmed.back() == ']') {
            section = trimmed.substr(1, trimmed.size() - 2);
            // A section that appears again keeps its first place in order_, and its entries join
            // the earlier ones. The lookup below creates the section even if no entry follows, so
            // HasSection also finds an empty one.
            if (cfg.sections_.count(section) == 0) {
                cfg.sections_[section];
                if (section != "DEFAULT") {
                    cfg.order_.push_back(section);
                }
            }
            last = nullptr;
        } else {
            const size_t sep = trimmed.find_first_of(":=");
            if (sep == std::string::npos || sep == 0) {
                throw Error("skin file line " + std::to_string(line_no) +
                            " is not an entry: " + trimmed);
            }
            if (section.empty()) {
                throw Error("skin file line " + std::to_string(line_no) +
                            " stands before the first section");
            }
            auto& entries = cfg.sections_[section];
            entries.emplace_back(Lower(Trim(trimmed.substr(0, sep))),
                                 Trim(CutInlineComment(trimmed.substr(sep + 1))));
            last = &entries.back();
        }
        if (end == text.size()) {
            break;
        }
    }
    return cfg;
}

SkinConfig SkinConfig::Load(const std::string& path) {
    return Parse(platform::ReadWholeFile(path));
}

bool SkinConfig::HasSection(const std::string& section) const {
    return sections_.count(section) != 0;
}

std::vector<std::string> SkinConfig::Sections() const {
    return order_;
}

std::vector<std::string> SkinConfig::Keys(const std::string& section) const {
    std::vector<std::string> keys;
    const auto it = sections_.find(section);
    if (it != sections_.end()) {
        for (const auto& [k, v] : it->second) {
            keys.push_back(k);
        }
    }
    return keys;
}

std::optional<std::string> SkinConfig::Raw(const std::string& section,
                                           const std::string& key) const {
    const std::string k = Lower(key);
    for (const std::string& s : {section, std::string("DEFAULT")}) {
        const auto it = sections_.find(s);
        if (it == sections_.end()) {
            continue;
        }
        // The last entry of a key wins, as in the standard INI reader.
        for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) {
            if (e->first == k) {
                return e->second;
            }
        }
    }
    return std::nullopt;
}

// Copies value and replaces "%(key)s" with that key's own expanded value; "%%" gives one "%".
// References are looked up from the section first asked for, so a value in DEFAULT can pick up a
// key that the section overrides. Expanded text is not scanned again.
std::string SkinConfig::Interpolate(const std::string& section, const std::string& value,
                                    int depth) const {
    // depth counts nested references. A cycle would recurse without end; the limit stops it, and
    // also refuses a straight chain of more than ten references.
    if (depth > 10) {
        throw Error("skin value refers to itself: " + value);
    }
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 1 < value.size() && value[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const size_t close = value.find(")s", i);
        if (i + 1 >= value.size() || value[i + 1] != '(' || close == std::string::npos) {
            throw Error("bad interpolation in skin value: " + value);
        }
        const std::string ref = value.substr(i + 2, close - i - 2);
        const auto raw = Raw(section, ref);
        if (!raw) {
            throw Error("skin value refers to a missing key: " + ref);
        }
        out += Interpolate(section, *raw, depth + 1);
        // close + 1 is the "s", which the loop's ++i then steps over. In "%(dir)s/a" close is 5,
        // the reference is the 3 characters from 2, and copying goes on at 7.
        i = close + 1;
    }
    return out;
}

std::optional<std::string> SkinConfig::Get(const std::string& section,
                                           const std::string& key) const {
    // Raw alone would find a DEFAULT entry for a section that does not exist, so an unknown
    // section is turned away first.
    if (!HasSection(section)) {
        return std::nullopt;
    }
    const auto raw = Raw(section, key);
    if (!raw) {
        return std::nullopt;
    }
    return Interpolate(section, *raw, 0);
}

std::string SkinConfig::Require(const std::string& section, const std::string& key) const {
    const auto v = Get(section, key);
    if (!v) {
        throw Error("skin file has no key " + key + " in section " + section);
    }
    return *v;
}

std::vector<Property> SplitEntry(std::string_view value) {
    std::vector<Property> props;
    size_t pos = 0;
    while (pos <= value.size()) {
        size_t end = value.find(';', pos);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        const std::string part = Trim(value.substr(pos, end - pos));
        pos = end + 1;
        if (!part.empty()) {
            const size_t colon = part.find(':');
            if (colon == std::string::npos) {
                throw Error("skin property without \":\": " + part);
            }
            Property p;
            p.name = Trim(part.substr(0, colon));
            std::string v = Trim(part.substr(colon + 1));
            while (!v.empty() && (v.front() == '(' || v.front() == '"')) {
                v.erase(v.begin());
            }
            while (!v.empty() && (v.back() == ')' || v.back() == '"')) {
                v.pop_back();
            }
            size_t ip = 0;
            // Runs at least once, so items is never empty: "name:" gives one empty item, and
            // "size:(12x40, 3)" gives "12x40" and "3".
            while (ip <= v.size()) {
                size_t ie = v.find(',', ip);
                if (ie == std::string::npos) {
                    ie = v.size();
                }
                p.items.push_back(Trim(std::string_view(v).substr(ip, ie - ip)));
                ip = ie + 1;
            }
            props.push_back(std::move(p));
        }
        if (end == value.size()) {
            break;
        }
    }
    return props;
}

// The first match wins, unlike the keys in Raw, and case counts. The pointer leads into props and
// is good only while that vector lives unchanged.
const Property* FindProperty(const std::vector<Property>& props, const std::string& name) {
    for (const auto& p : props) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

int ParseNumber(const std::string& item) {
    const std::string t = Trim(item);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars stops at the first character it cannot use, so the end is checked too: "12px"
    // would otherwise pass as 12. A number too large for int sets ec.
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) {
        throw Error("not a whole number in the skin: \"" + item + "\"");
    }
    return value;
}

namespace {
// Splits at the first sep, so a range cannot start below zero: "-5-10" is cut at 0 and its empty
// first half throws, while "0--5" gives (0, -5).
std::pair<int, int> SplitPair(const std::string& item, char sep) {
    const size_t at = item.find(sep);
    if (at == std::string::npos) {
        throw Error(std::string("skin item without \"") + sep + "\": \"" + item + "\"");
    }
    return {ParseNumber(item.substr(0, at)), ParseNumber(item.substr(at + 1))};
}
} // namespace

std::pair<int, int> ParseXY(const std::string& item) {
    return SplitPair(item, 'x');
}
std::pair<int, int> ParseRange(const std::string& item) {
    return SplitPair(item, '-');
}

} // namespace qmon::skin
