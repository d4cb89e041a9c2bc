/*
 * Decodes SMBIOS binary data into structures and a version. ParseSmbiosTable cuts the table into a
 * formatted area and a string list per structure without copying, and the field accessors then
 * read from those views through ReadLe, which does the bounds check. ParseSmbiosEntryPoint works
 * on its own and accepts an entry point only after its length and checksums hold.
 */
#include "platform/cimv2/smbios.h"

namespace qmon::cimv2 {
namespace {

// The smallest structure takes 6 bytes, a 4-byte header and two NULs, so a 64 KiB table could hold
// 10922 of them; this limit stops the walk earlier.
constexpr std::size_t kMaxStructures = 4096;
constexpr std::uint8_t kEndOfTable = 127;

// Puts the lowest byte first: bytes 34 12 give 0x1234. The check subtracts instead of adding
// offset and n, as that sum could wrap round and pass.
std::optional<std::uint64_t> ReadLe(std::string_view area, std::size_t offset, std::size_t n) {
    if (offset > area.size() || n > area.size() - offset) {
        return std::nullopt;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(area[offset + i])) << (8 * i);
    }
    return v;
}

// The sum is taken modulo 256; a valid area contains a checksum byte that brings it to 0.
bool ChecksumIsZero(std::string_view bytes) {
    std::uint8_t sum = 0;
    for (char c : bytes) {
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    }
    return sum == 0;
}

} // namespace

std::optional<std::uint8_t> SmbiosStructure::Byte(std::size_t offset) const {
    const auto v = ReadLe(formatted_, offset, 1);
    return v ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*v)) : std::nullopt;
}

std::optional<std::uint16_t> SmbiosStructure::Word(std::size_t offset) const {
    const auto v = ReadLe(formatted_, offset, 2);
    return v ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*v)) : std::nullopt;
}

std::optional<std::uint32_t> SmbiosStructure::Dword(std::size_t offset) const {
    const auto v = ReadLe(formatted_, offset, 4);
    return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
}

std::optional<std::uint64_t> SmbiosStructure::Qword(std::size_t offset) const {
    return ReadLe(formatted_, offset, 8);
}

std::optional<std::string> SmbiosStructure::String(std::size_t offset) const {
    const auto number = Byte(offset);
    // Number 0 means no string, and numbers count from 1, hence the subtraction below.
    if (!number || *number == 0 || *number > strings_.size()) {
        return std::nullopt;
    }
    return std::string(strings_[*number - 1]);
}

std::vector<SmbiosStructure> ParseSmbiosTable(std::string_view table) {
    if (table.size() > kMaxSmbiosTableBytes) {
        table = table.substr(0, kMaxSmbiosTableBytes);
    }
    std::vector<SmbiosStructure> structures;
    std::size_t pos = 0;
    // pos does not pass the end of the table, so the subtraction cannot wrap. Four bytes are
    // needed for type, length and handle.
    while (structures.size() < kMaxStructures && table.size() - pos >= 4) {
        const auto type = static_cast<std::uint8_t>(table[pos]);
        const auto length = static_cast<std::uint8_t>(table[pos + 1]);
        // The length includes the header. A smaller value would cut into the handle, and a larger
        // one than the bytes left would run past the table.
        if (length < 4 || length > table.size() - pos) {
            break;
        }
        const std::string_view formatted = table.substr(pos, length);
        // The string set: NUL-terminated strings ended by an extra NUL; with no strings it
        // is two NULs.
        std::size_t p = pos + length;
        std::vector<std::string_view> strings;
        bool complete = false;
        // Handled apart because the loop below would take the first NUL as the end of an empty
        // string and list it as string 1.
        if (table.size() - p >= 2 && table[p] == '\0' && table[p + 1] == '\0') {
            p += 2;
            complete = true;
        } else {
            // For "AB", NUL, "C", NUL, NUL this stores AB and C and leaves p after all 6 bytes,
            // where the next structure starts.
            while (p < table.size()) {
                const auto nul = table.find('\0', p);
                if (nul == std::string_view::npos) {
                    break;
                }
                strings.push_back(table.substr(p, nul - p));
                p = nul + 1;
                if (p < table.size() && table[p] == '\0') {
                    ++p;
                    complete = true;
                    break;
                }
            }
        }
        // Without the closing NUL the next start is unknown, so this structure is dropped and the
        // earlier ones are kept.
        if (!complete) {
            break;
        }
        structures.emplace_back(formatted, std::move(strings));
        pos = p;
        if (type == kEndOfTable) {
            break;
        }
    }
    return structures;
}

std::optional<SmbiosVersion> ParseSmbiosEntryPoint(std::string_view entry) {
    // The two anchors cannot be confused: their fourth characters are '3' and '_'.
    if (entry.size() >= 24 && entry.substr(0, 5) == "_SM3_") {
        const auto length = static_cast<std::uint8_t>(entry[6]);
        if (length < 24 || length > entry.size() || !ChecksumIsZero(entry.substr(0, length))) {
            return std::nullopt;
        }
        return SmbiosVersion{static_cast<std::uint8_t>(entry[7]),
                             static_cast<std::uint8_t>(entry[8])};
    }
    // This form carries two checksums, one over the whole length and one over the 15 bytes from
    // "_DMI_" on; both must hold.
    if (entry.size() >= 31 && entry.substr(0, 4) == "_SM_") {
        const auto length = static_cast<std::uint8_t>(entry[5]);
        if (length < 31 || length > entry.size() || !ChecksumIsZero(entry.substr(0, length)) ||
            entry.substr(16, 5) != "_DMI_" || !ChecksumIsZero(entry.substr(16, 15))) {
            return std::nullopt;
        }
        return SmbiosVersion{static_cast<std::uint8_t>(entry[6]),
                             static_cast<std::uint8_t>(entry[7])};
    }
    return std::nullopt;
}

} // namespace qmon::cimv2
