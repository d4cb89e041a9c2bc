#pragma once
// The values an installer puts under the program's registry key, and writing those that are
// missing. The program itself only reads them; without them it refuses to start.

#include "platform/registry.h"

#include <string>
#include <utility>
#include <vector>

namespace qmon::app {

// What one installation of the program chooses.
struct InstallerChoices {
    std::string installDir;   // absolute
    std::string configFile{}; // the preset file; empty: "QMON.ini" beside the program
    std::string board{};      // "host" or "virtual"; empty: no choice written (the program's own)
};

// "InstallDir", "ConfigFile", "CelsiusFlag" (1: Celsius), "TOOLTIPSFLAG" (0: tool tips
// shown), "InitialRunFlag" (1: the first-run preset set-up is still to do) and, when chosen,
// "Board". Throws qmon::Error for a board that is neither "host" nor "virtual" and for a
// relative install directory or preset file.
std::vector<std::pair<std::string, platform::RegValue>>
InstallerDefaults(const InstallerChoices& choices);

// Writes every installer value the key does not hold yet, creating the key when missing; a
// value that exists is never changed, whatever its data. Returns the names written.
std::vector<std::string> WriteInstallerDefaults(platform::Registry& registry,
                                                const InstallerChoices& choices);

} // namespace qmon::app
