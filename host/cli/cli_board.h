#pragma once
// Which board qmon-sensors reads, and where its component libraries are.

#include <optional>
#include <string>

namespace qmon::host {

struct CliBoard {
    std::string name;            // "host" or "virtual"
    std::string component_dir;   // the folder holding its Senvio and Vornix libraries
    std::string sys_class_hwmon; // where the host board looks for chips (for messages)
};

// `requested` ("host" or "virtual") when given, else the registry's "Board" value, else the
// virtual board. The libraries are in the registry's "InstallDir" (the host board's in its
// "host" folder). Registry errors are thrown as qmon::Error.
CliBoard ChooseCliBoard(const std::optional<std::string>& requested);

} // namespace qmon::host
