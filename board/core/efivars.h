#pragma once
// Firmware variables kept as files in the efivarfs format: one file "<Name>-<guid>" per
// variable holding the 32-bit little-endian attributes followed by the data.

#include "board/core/firmware_ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qmon::board {

inline constexpr std::size_t kMaxVariableSize = 64 * 1024;
inline constexpr std::size_t kMaxVariableNameUnits = 256;

struct Variable {
    std::uint32_t attributes = 0;
    std::vector<std::uint8_t> data;
};

// "1044e69d-b6ff-4fa6-b6d6-e2e027126324" from the firmware byte layout.
std::string GuidText(const Guid& guid);
// The file name of a variable; throws qmon::Error for a name that cannot be a file name
// (empty, too long, '/', control characters).
std::string VariableFileName(const std::string& name, const Guid& guid);

// Decodes the bytes of a variable file. Throws qmon::Error("BOARD_FILE_ERROR", ...) when the
// file is shorter than its attributes word or larger than a variable may be.
Variable DecodeVariableFile(const std::string& bytes, const std::string& what);
std::string EncodeVariableFile(const Variable& variable);

class VariableStore {
public:
    explicit VariableStore(std::string directory) : dir_(std::move(directory)) {}

    // nullopt when the variable does not exist; throws for a corrupt file.
    std::optional<Variable> Read(const std::string& name, const Guid& guid) const;
    void Write(const std::string& name, const Guid& guid, const Variable& variable) const;
    // True when a variable was removed.
    bool Remove(const std::string& name, const Guid& guid) const;
    // File names of every variable present.
    std::vector<std::string> List() const;
    const std::string& Directory() const { return dir_; }

private:
    std::string dir_;
};

} // namespace qmon::board
