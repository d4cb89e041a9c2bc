#pragma once
// The system-information tree the board's SystemInfoQMON component serves: root children
// that are plain values (text, integer, fraction) or categories, each category a list of
// instances, each instance an ordered list of (key, plain value) pairs.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qmon::board::sysinfo {

using PlainValue = std::variant<std::string, std::int64_t, double>;
using Instance = std::vector<std::pair<std::string, PlainValue>>;

struct Category {
    std::vector<Instance> instances;
};

struct RootChild {
    std::string name;
    std::variant<PlainValue, std::unique_ptr<Category>> value;
};

struct InfoTree {
    std::vector<RootChild> children;
};

// Reads the machine's facts from `sysroot` (the board's sysroot/ directory, laid out as
// the cimv2 provider reads it) and builds the tree: the system values ("Available Hard
// Drive Space", "Language ID", "Operating System", "Build Number", "System Memory"), then
// the categories "Processor", "Memory", "Baseboard", "BIOS", "Hard Drive" and "On Board
// Devices". Missing facts leave keys out or give "Unknown"; the categories always exist.
// `localeName` ("en_US") gives the language ID.
InfoTree BuildInfoTree(const std::string& sysroot, const std::string& localeName);

// The language ID for a locale name ("de_DE" -> 1031); 1033 for names it does not know.
std::int64_t LanguageIdForLocale(const std::string& localeName);

} // namespace qmon::board::sysinfo
