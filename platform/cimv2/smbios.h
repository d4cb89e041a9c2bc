#pragma once
// Reader of the SMBIOS structure table (/sys/firmware/dmi/tables/DMI) and its entry point.
// The table is outside input: every field read is checked against the structure's own
// formatted length and the table's end; a malformed structure ends the walk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::cimv2 {

inline constexpr std::size_t kMaxSmbiosTableBytes = 64 * 1024;

// One structure: the formatted area (header included) and its string set. Views point
// into the table passed to ParseSmbiosTable.
class SmbiosStructure {
public:
    SmbiosStructure(std::string_view formatted, std::vector<std::string_view> strings)
        : formatted_(formatted), strings_(std::move(strings)) {}

    std::uint8_t Type() const { return Byte(0).value_or(0); }
    std::uint16_t Handle() const { return Word(2).value_or(0); }
    std::size_t Length() const { return formatted_.size(); }

    // Little-endian fields at `offset` in the formatted area; nullopt when the structure is
    // too short to hold them (older SMBIOS versions end earlier).
    std::optional<std::uint8_t> Byte(std::size_t offset) const;
    std::optional<std::uint16_t> Word(std::size_t offset) const;
    std::optional<std::uint32_t> Dword(std::size_t offset) const;
    std::optional<std::uint64_t> Qword(std::size_t offset) const;
    // The string whose 1-based number is the byte at `offset`; nullopt for number 0, a
    // number beyond the string set, or a structure too short for the byte.
    std::optional<std::string> String(std::size_t offset) const;

private:
    std::string_view formatted_;
    std::vector<std::string_view> strings_;
};

// The structures in table order, up to (and including) the end-of-table structure (type
// 127). Reading stops at the first malformed structure: a length below 4, a formatted
// area or string set running past the end of the table.
std::vector<SmbiosStructure> ParseSmbiosTable(std::string_view table);

struct SmbiosVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};
// The version in a 2.1 ("_SM_", 31 bytes) or 3.0 ("_SM3_", 24 bytes) entry point whose
// checksum is right; nullopt otherwise.
std::optional<SmbiosVersion> ParseSmbiosEntryPoint(std::string_view entry);

} // namespace qmon::cimv2
