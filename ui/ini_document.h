#pragma once
// The skin file's INI dialect (no Qt): "[section]" headers compared exactly; "key: value"
// or "key = value" entries with keys compared without regard to case; "#" and ";" comment
// lines; a ";" inside a value starts a comment only when it is the value's first ";" and a
// blank stands right before it; lines that begin with a blank continue the previous value;
// "%(key)s" refers to another key of the section (or of "DEFAULT"), "%%" is one "%".

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::ui {

class IniDocument {
public:
    // Throws qmon::Error naming the line for text that is not in the dialect.
    static IniDocument Parse(std::string_view text);

    bool HasSection(const std::string& section) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    // The value with its references resolved. Throws qmon::Error for a missing section or
    // key and for a bad reference.
    std::string Get(const std::string& section, const std::string& key) const;
    std::vector<std::string> Sections() const;

private:
    using Entries = std::map<std::string, std::string>; // lower-case key -> raw value
    std::optional<std::string> Raw(const std::string& section, const std::string& key) const;
    std::string Interpolate(const std::string& section, const std::string& value, int depth) const;

    std::vector<std::string> order_;
    std::map<std::string, Entries> sections_;
    Entries defaults_;
};

std::string ToLower(std::string text);
std::string Trim(std::string_view text);

} // namespace qmon::ui
