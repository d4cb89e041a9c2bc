/*
 * Turns the text of a preset file into an ordered list of sections, lets callers look up and
 * change entries, and writes the list back as text. Parse builds the list, ReadOrEmpty feeds it
 * from disk, and ReadWithFactoryPresets fills gaps in one parsed file from a second. Lookups go
 * through FindSection, which compares section names exactly, while keys are lowered before they
 * are stored or compared. PresetFileProblem runs the same parse but returns the reason for a
 * failure as text.
 */
#include "tuning/preset_file.h"

#include "platform/error.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qmon::tuning {

// Changes the bytes A to Z alone, so the result does not depend on the locale and multi-byte
// characters pass through untouched.
std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

namespace {

// Counting '\r' as blank makes Trim drop the end of a CRLF line; '\n' is absent because Parse
// splits on it first.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Narrows the view without copying, so the result lives only as long as the text behind the
// argument. All-blank text gives an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

Error LineError(std::size_t line, const std::string& what) {
    return Error("The preset file is malformed at line " + std::to_string(line) + ": " + what);
}

} // namespace

PresetFile PresetFile::Parse(std::string_view text) {
    // A text of exactly the limit, 1048576 bytes, still passes.
    if (text.size() > kMaxPresetFileSize) {
        throw Error("The preset file is larger than " + std::to_string(kMaxPresetFileSize) +
                    " bytes");
    }
    // A byte-order mark at the start is not part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    PresetFile file;
    // Points into file.sections_, whose elements may move when a section is appended, so it is set
    // again right after the push_back below.
    Section* current = nullptr;
    std::size_t line_number = 0;
    std::size_t pos = 0;
    // A last line without a newline sets pos to size + 1, which ends the loop. Text that ends in a
    // newline yields one more, empty line: "a\n" runs with pos 0 and 2 and stops at 3.
    while (pos <= text.size()) {
        ++line_number;
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        if (raw.find('\0') != std::string_view::npos) {
            throw LineError(line_number, "it contains a NUL byte");
        }
        const std::string_view line = Trim(raw);
        // Trim has taken carriage returns off both ends, so one found here sits between other
        // characters, as in "a=1\rb=2", where the second pair would otherwise become part of the
        // first value.
        if (line.find('\r') != std::string_view::npos) {
            throw LineError(line_number, "it contains a carriage return inside the line");
        }
        // Markers count at the start of a line only: "a = 1 ; x" stores the value "1 ; x".
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            if (line.size() < 2 || line.back() != ']') {
                throw LineError(line_number, "a section header must end with ']'");
            }
            // Takes off both brackets, then the blanks inside them: "[ preset one ]" gives "preset
            // one" and "[]" gives an empty name.
            const std::string name(Trim(line.substr(1, line.size() - 2)));
            if (name.empty()) {
                throw LineError(line_number, "the section name is empty");
            }
            if (name.find(']') != std::string::npos) {
                throw LineError(line_number, "the section name holds ']'");
            }
            // Reusing the earlier section keeps names unique in sections_. The match is exact, so
            // "[Preset one]" and "[preset one]" stay separate here.
            current = file.FindSection(name);
            if (current == nullptr) {
                file.sections_.push_back(Section{name, {}});
                current = &file.sections_.back();
            }
            continue;
        }
        // Splitting at the first separator lets a value hold further ones: "a = b:c" gives the key
        // "a" and the value "b:c".
        const std::size_t separator = line.find_first_of("=:");
        if (separator == std::string_view::npos) {
            throw LineError(line_number, "expected 'key = value'");
        }
        if (current == nullptr) {
            throw LineError(line_number, "a key comes before the first section");
        }
        const std::string key = AsciiLower(std::string(Trim(line.substr(0, separator))));
        if (key.empty()) {
            throw LineError(line_number, "the key is empty");
        }
        const std::string value(Trim(line.substr(separator + 1)));
        auto found = std::find_if(current->entries.begin(), current->entries.end(),
                                  [&](const auto& entry) { return entry.first == key; });
        // A repeated key is overwritten in place, so it keeps its first position and each section
        // holds one entry per key.
        if (found != current->entries.end()) {
            found->second = value;
        } else {
            current->entries.emplace_back(key, value);
        }
    }
    return file;
}

std::optional<std::string> PresetFileProblem(const std::string& path) {
    std::error_code error;
    // With an error code passed in, a failing query returns false instead of throwing, and so ends
    // up in the returned text.
    if (!std::filesystem::exists(path, error)) {
        return "there is no file at " + path;
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        return path + " is not a file";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return path + " cannot be opened";
    }
    std::string text;
    char chunk[8192];
    // The last, partial read fails although it delivered bytes, and gcount keeps them: 10000 bytes
    // arrive as 8192 and then 1808.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so no more than one chunk beyond the limit is ever held.
        if (text.size() > kMaxPresetFileSize) {
            return path + " is larger than " + std::to_string(kMaxPresetFileSize) + " bytes";
        }
    }
    // Reaching the end of the file does not set bad(), so this catches real read errors only.
    if (in.bad()) {
        return path + " cannot be read";
    }
    try {
        if (PresetFile::Parse(text).Sections().empty()) {
            return path + " holds no preset";
        }
    } catch (const std::exception& parse) {
        return path + ": " + parse.what();
    }
    return std::nullopt;
}

PresetFile ReadWithFactoryPresets(const std::string& userPath, const std::string& installedPath) {
    PresetFile file = PresetFile::ReadOrEmpty(userPath);
    bool complete = true;
    for (const char* name : kFactoryPresetSections) {
        complete = complete && file.HasSection(name);
    }
    // The installed copy is opened only when a factory preset is missing and it is a different
    // path, so a malformed installed copy cannot disturb a complete user file.
    if (complete || installedPath == userPath) {
        return file;
    }
    const PresetFile installed = PresetFile::ReadOrEmpty(installedPath);
    for (const char* name : kFactoryPresetSections) {
        if (file.HasSection(name)) {
            continue;
        }
        for (const PresetFile::Section& section : installed.Sections()) {
            if (section.name == name) {
                file.AddSection(section);
                break;
            }
        }
    }
    return file;
}

// Refusing a duplicate matters because FindSection returns the first match and would never reach a
// second one.
void PresetFile::AddSection(const Section& section) {
    if (FindSection(section.name) != nullptr) {
        throw Error("The preset file already has a section [" + section.name + "]");
    }
    sections_.push_back(section);
}

PresetFile PresetFile::ReadOrEmpty(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return PresetFile();
    }
    std::string text;
    char chunk[8192];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxPresetFileSize) {
            break; // Parse reports the size
        }
    }
    // Drops what was read so far, so that a file cut short by a read error is not taken for a
    // whole one.
    if (in.bad()) {
        return PresetFile();
    }
    return Parse(text);
}

std::string PresetFile::Serialize() const {
    std::string out;
    for (const Section& section : sections_) {
        // Parse would refuse a name with ']' in it, and a line break would split the header in
        // two.
        if (section.name.find_first_of("\r\n]") != std::string::npos) {
            throw Error("The preset section name \"" + section.name + "\" cannot be written");
        }
        out += "[" + section.name + "]\n";
        for (const auto& [key, value] : section.entries) {
            if (value.find_first_of("\r\n") != std::string::npos ||
                value.find('\0') != std::string::npos) {
                throw Error("The value of " + section.name + "." + key +
                            " holds a line break and cannot be written to the preset file");
            }
            out += key + " = " + value + "\n";
        }
        out += "\n";
    }
    return out;
}

const PresetFile::Section* PresetFile::FindSection(const std::string& name) const {
    for (const Section& section : sections_) {
        if (section.name == name) {
            return &section;
        }
    }
    return nullptr;
}

// The cast is sound because this overload runs on a non-const object only.
PresetFile::Section* PresetFile::FindSection(const std::string& name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> PresetFile::Get(const std::string& section,
                                           const std::string& key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    const std::string lower = AsciiLower(key);
    for (const auto& entry : found->entries) {
        if (entry.first == lower) {
            return entry.second;
        }
    }
    return std::nullopt;
}

void PresetFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    Section* found = FindSection(section);
    if (found == nullptr) {
        throw Error("The preset file has no section [" + section + "]");
    }
    const std::string lower = AsciiLower(key);
    for (auto& entry : found->entries) {
        if (entry.first == lower) {
            entry.second = value;
            return;
        }
    }
    found->entries.emplace_back(lower, value);
}

// Lowering the section name too lets Presets::Value find "[Preset One]" under "preset one.".
std::map<std::string, std::string> PresetFile::ToConfig() const {
    std::map<std::string, std::string> config;
    for (const Section& section : sections_) {
        const std::string prefix = AsciiLower(section.name) + ".";
        for (const auto& [key, value] : section.entries) {
            config[prefix + key] = value;
        }
    }
    return config;
}

} // namespace qmon::tuning
