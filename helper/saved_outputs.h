#pragma once
// The duty and mode each claimed output had before the helper touched it, kept in memory and
// in a file under the run directory (/run/qmon/outputs) so that a helper restarted after a
// crash can still give them back.
//
// File format (text, one output per line after the header):
//   qmon-helper saved outputs 1
//   <channel> <duty> <enable or -> <chip key to the end of the line>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::helper {

struct SavedOutput {
    std::string chip;
    unsigned channel = 0;
    std::int64_t duty = 0;
    std::optional<std::int64_t> enable; // absent: the output has no pwmN_enable

    bool operator==(const SavedOutput&) const = default;
};

struct ParsedSavedOutputs {
    std::vector<SavedOutput> outputs;
    std::vector<std::string> errors; // one per line that was not understood
};

std::string FormatSavedOutputs(const std::vector<SavedOutput>& outputs);
// Never throws; lines that are not understood are reported in `errors` and skipped.
ParsedSavedOutputs ParseSavedOutputs(std::string_view text);

// The file. Writes are atomic and flushed; Load of a missing file is an empty list.
class SavedOutputFile {
public:
    explicit SavedOutputFile(std::string path);

    const std::string& Path() const { return path_; }
    ParsedSavedOutputs Load() const;
    // Throws qmon::Error when the file cannot be written.
    void Store(const std::vector<SavedOutput>& outputs) const;

private:
    std::string path_;
};

} // namespace qmon::helper
