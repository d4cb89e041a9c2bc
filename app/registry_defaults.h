#pragma once
// The values an installer puts under the program's registry key, and writing those that are
// missing. The program itself only reads them; without them it refuses to start.

#include "platform/registry.h"

#include <string>
#include <utility>
#include <vector>

namespace qmon::app {

// "InstallDir", "ConfigFile" (the preset file beside the program), "CelsiusFlag" (1:
// Celsius), "TOOLTIPSFLAG" (0: tool tips shown) and "InitialRunFlag" (1: the first-run
// preset set-up is still to do), for a program installed in `installDir`.
std::vector<std::pair<std::string, platform::RegValue>>
InstallerDefaults(const std::string& installDir);

// Writes every installer value the key does not hold yet, creating the key when missing; a
// value that exists is never changed, whatever its data. Returns the names written.
std::vector<std::string> WriteInstallerDefaults(platform::Registry& registry,
                                                const std::string& installDir);

} // namespace qmon::app
