#pragma once
// Parsers of the sysroot's text files: /proc/cpuinfo, /proc/meminfo, /proc/mounts and
// os-release. Each accepts any bytes: lines it does not understand are skipped.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::cimv2 {

// Blanks (spaces, tabs, CR, LF) removed from both ends.
std::string_view TrimBlanks(std::string_view text);
// A whole unsigned decimal number with optional blanks around it.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text);

// One block of /proc/cpuinfo: the key/value pairs of a logical processor, keys trimmed.
using CpuInfoBlock = std::map<std::string, std::string>;
std::vector<CpuInfoBlock> ParseCpuInfo(std::string_view text);

// /proc/meminfo: key to value in KiB ("MemTotal" -> 16384000).
std::map<std::string, std::uint64_t> ParseMemInfo(std::string_view text);

// os-release: key to unquoted value.
std::map<std::string, std::string> ParseOsRelease(std::string_view text);

struct MountEntry {
    std::string device;
    std::string mountPoint;
    std::string fsType;
};
// /proc/mounts with octal escapes (\040) decoded.
std::vector<MountEntry> ParseMounts(std::string_view text);

} // namespace qmon::cimv2
