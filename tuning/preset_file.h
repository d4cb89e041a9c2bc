#pragma once
// The preset file: an ".ini" style text of sections and keys. A line "[name]" opens a
// section; "key = value" or "key: value" lines follow (the first "=" or ":" separates);
// lines whose first non-blank character is "#" or ";" are comments. Keys are matched
// without regard to case and kept in lower case; section names are kept as written. Values
// are trimmed. The written form is each section as "[name]", one "key = value" line per
// key and an empty line; comments are not kept, the order of sections and keys is.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmon::tuning {

// Files larger than this are refused rather than read into memory.
inline constexpr std::size_t kMaxPresetFileSize = 1 << 20;

class PresetFile {
public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries; // lower-case key, value
    };

    // Parses the text. A line that is neither blank, a comment, a section header nor a key
    // with a separator, a key before the first section, an empty key or section name, or a
    // text over kMaxPresetFileSize throws qmon::Error naming the line. A section that
    // appears twice is merged into the first; a key given twice keeps the later value.
    static PresetFile Parse(std::string_view text);

    // Reads and parses the file at `path`. A file that does not exist or cannot be read gives
    // an empty file (no sections); a malformed one throws as Parse does.
    static PresetFile ReadOrEmpty(const std::string& path);

    // The written form. Throws qmon::Error when a value holds a line break (it would change
    // the file's structure).
    std::string Serialize() const;

    bool HasSection(const std::string& name) const { return FindSection(name) != nullptr; }
    // The value of `key` (any case) in section `name`, or absent.
    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    // Sets `key` (stored in lower case) in an existing section, replacing its value or
    // appending it. Throws qmon::Error when the section does not exist.
    void Set(const std::string& section, const std::string& key, const std::string& value);

    const std::vector<Section>& Sections() const { return sections_; }
    bool operator==(const PresetFile& other) const {
        if (sections_.size() != other.sections_.size()) {
            return false;
        }
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            if (sections_[i].name != other.sections_[i].name ||
                sections_[i].entries != other.sections_[i].entries) {
                return false;
            }
        }
        return true;
    }

    // The flat map "section.key" -> value with both names in lower case; for a section
    // name that differs only in case from an earlier one, the later values win.
    std::map<std::string, std::string> ToConfig() const;

    // Appends a copy of `section` (which this file must not have yet).
    void AddSection(const Section& section);

private:
    const Section* FindSection(const std::string& name) const;
    Section* FindSection(const std::string& name);

    std::vector<Section> sections_;
};

std::string AsciiLower(std::string text);

// The built-in presets every installed copy of the preset file holds.
inline constexpr const char* kFactoryPresetSections[] = {"preset low", "preset medium",
                                                         "preset high"};

// Why the preset file at `path` cannot serve as one, or absent when it can: it does not
// exist, cannot be opened or read, or holds no section. The text names the path.
std::optional<std::string> PresetFileProblem(const std::string& path);

// The user's preset file at `userPath`, completed from the installed copy at
// `installedPath`: each factory preset the user's file lacks (all of them when the file is
// missing or empty) is taken whole from the installed copy, after the user's own sections.
// A factory preset the installed copy lacks as well stays missing. A malformed file throws
// as Parse does.
PresetFile ReadWithFactoryPresets(const std::string& userPath, const std::string& installedPath);

} // namespace qmon::tuning
