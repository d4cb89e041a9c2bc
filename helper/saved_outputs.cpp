/*
 * Turns the list of saved outputs into text and back, and keeps that text in a file. Store formats
 * the whole list and replaces the file with it; Load checks the file, reads it and hands the text
 * to the parser. The parser checks the header first, then takes each line by itself, so one
 * damaged line costs only its own output. Reading problems come back as entries in errors, while
 * Store reports its own by throwing.
 */
#include "helper/saved_outputs.h"

#include "platform/atomic_file.h"
#include "platform/error.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <sys/stat.h>

namespace qmon::helper {
namespace {

constexpr std::string_view kHeader = "qmon-helper saved outputs 1";
// Larger files are not ours: a machine has a few dozen outputs at most.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxChipKeyBytes = 1024;

// Takes the number before the next space and moves line past that space. With "3 128 2 key" it
// returns 3 and leaves "128 2 key". A missing space, a leading space, trailing characters as in
// "12x", overflow or a value outside min..max gives nothing, and line is then left unchanged.
std::optional<std::int64_t> TakeInteger(std::string_view& line, std::int64_t min,
                                        std::int64_t max) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos || space == 0) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* first = line.data();
    const char* last = line.data() + space;
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || ptr != last || value < min || value > max) {
        return std::nullopt;
    }
    line.remove_prefix(space + 1);
    return value;
}

std::optional<SavedOutput> ParseLine(std::string_view line) {
    SavedOutput out;
    const auto channel = TakeInteger(line, 1, 9999);
    // Duty is tried only after a good channel, so the one check below covers both.
    const auto duty = channel ? TakeInteger(line, 0, 255) : std::nullopt;
    if (!duty) {
        return std::nullopt;
    }
    if (line.substr(0, 2) == "- ") {
        line.remove_prefix(2);
    } else {
        const auto enable = TakeInteger(line, 0, 255);
        if (!enable) {
            return std::nullopt;
        }
        out.enable = *enable;
    }
    // What is left is the chip key. It stands last in the line because it may contain spaces
    // itself.
    if (line.empty() || line.size() > kMaxChipKeyBytes) {
        return std::nullopt;
    }
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return std::nullopt;
        }
    }
    out.channel = static_cast<unsigned>(*channel);
    out.duty = *duty;
    out.chip = std::string(line);
    return out;
}

} // namespace

std::string FormatSavedOutputs(const std::vector<SavedOutput>& outputs) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& o : outputs) {
        text += std::to_string(o.channel) + ' ' + std::to_string(o.duty) + ' ' +
                (o.enable ? std::to_string(*o.enable) : std::string("-")) + ' ' + o.chip + '\n';
    }
    return text;
}

ParsedSavedOutputs ParseSavedOutputs(std::string_view text) {
    ParsedSavedOutputs parsed;
    const auto first_end = text.find('\n');
    // Without a newline, first_end is npos and substr takes the whole text, so a bare header is a
    // valid empty list, while an empty text is an error.
    if (text.substr(0, first_end) != kHeader) {
        parsed.errors.push_back("the file does not start with \"" + std::string(kHeader) + "\"");
        return parsed;
    }
    if (first_end == std::string_view::npos) {
        return parsed;
    }
    text.remove_prefix(first_end + 1);
    std::size_t number = 1;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        if (auto out = ParseLine(line)) {
            parsed.outputs.push_back(std::move(*out));
        } else {
            parsed.errors.push_back("line " + std::to_string(number) + " is not understood");
        }
    }
    return parsed;
}

SavedOutputFile::SavedOutputFile(std::string path) : path_(std::move(path)) {}

ParsedSavedOutputs SavedOutputFile::Load() const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        // Only a missing file means that nothing was saved; other failures must show up as errors
        // and not pass for an empty list.
        if (errno == ENOENT) {
            return {};
        }
        return {{}, {path_ + " cannot be read"}};
    }
    if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > kMaxFileBytes) {
        return {{}, {path_ + " is not a file of saved outputs"}};
    }
    try {
        return ParseSavedOutputs(platform::ReadWholeFile(path_));
    } catch (const Error& e) {
        return {{}, {e.what()}};
    }
}

void SavedOutputFile::Store(const std::vector<SavedOutput>& outputs) const {
    const auto dir = std::filesystem::path(path_).parent_path();
    std::error_code ec;
    // An existing directory is no error here, so repeated calls to Store are fine.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw Error(error_kind::kFile, "cannot create " + dir.string() + ": " + ec.message());
    }
    platform::WriteFileAtomically(path_, FormatSavedOutputs(outputs));
}

} // namespace qmon::helper
