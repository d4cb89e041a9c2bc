#pragma once
// The system-information collector: a description of the machine gathered once from the
// system-information server and then WMI, as a map from category name to instances, each an
// ordered list of (key, value) texts.

#include "sysinfo/sources.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qmon::sysinfo {

using Pair = std::pair<std::string, std::string>;
using Instance = std::vector<Pair>;
using SysInfoMap = std::map<std::string, std::vector<Instance>>;

inline constexpr const char* EXTREME_EDITION_PROCESSOR_BRAND_STRING =
    "Orvane(R) Corvella(R) 4 CPU Extreme Edition ";
// Stored for the server's "System Memory" value; the report shows the engine's total.
inline constexpr const char* kSystemMemoryPlaceholder = "(see total physical memory)";
// Stored for any value whose text is not 7-bit ASCII.
inline constexpr const char* kUnknownValue = "Unknown";

// The speed at the end of a processor family text ("... CPU 3.73GHz" gives "3.73GHz"); a text
// without digits is returned whole. The result is trimmed of white space.
std::string ParseCpuSpeedStr(const std::string& family);

// "2007031500..." gives "03/15/2007"; a text shorter than 8 characters is returned as it is.
std::string FormatWmiReleaseDate(const std::string& wmi_date);

class SysInfo {
public:
    // Fills the map from both sources (InitSysInfoDict). A failing server call or WMI query,
    // or a missing "Baseboard", "BIOS", "Processor" or "Memory" category, throws.
    SysInfo(ServerObject& server_root, WmiSource& wmi);

    const SysInfoMap& GetSysInfo() const { return map_; }
    // Value of the third pair of the first "Baseboard" instance ("" when absent).
    std::string GetBoardAAStr() const;
    // Value of the second pair of the first "Processor" instance ("" when absent).
    std::string GetExtClockSpeedStr() const;
    // First pair's value of the first "Processor" instance, trimmed, " - ", second pair's
    // value, trimmed.
    std::string GetProcIdentifierStr() const;

private:
    void InitSysInfoDict(ServerObject& root, WmiSource& wmi);
    void AddWmiInstances(WmiSource& wmi);

    SysInfoMap map_;
};

} // namespace qmon::sysinfo
