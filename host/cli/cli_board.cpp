/*
 * Settles the board name first and the folders afterwards. A requested name is taken as given, so
 * the caller has to check it; a name from the registry is checked here. InstallDir has no default,
 * and without it the choice fails.
 */
#include "host/cli/cli_board.h"

#include "platform/error.h"
#include "platform/registry.h"

#include <cstdlib>

namespace qmon::host {

CliBoard ChooseCliBoard(const std::optional<std::string>& requested) {
    const platform::Registry& registry = platform::SystemRegistry();
    std::string name = "virtual";
    if (requested) {
        name = *requested;
    } else {
        try {
            name = registry.GetString(platform::kAppKey, "Board");
        } catch (const Error& e) {
            // Only an absent key or value leaves the default "virtual" in place; other registry
            // errors reach the caller.
            if (!e.Is(platform::kRegKeyNotFound) && !e.Is(platform::kRegValueNotFound)) {
                throw;
            }
        }
        if (name != "host" && name != "virtual") {
            throw Error("the registry's Board is '" + name + "', neither host nor virtual");
        }
    }
    std::string dir;
    try {
        dir = registry.GetString(platform::kAppKey, "InstallDir");
    } catch (const Error& e) {
        throw Error("cannot find qmon's install folder (InstallDir in " +
                    platform::DefaultRegistryPath() + "): " + e.what());
    }
    // "/opt/qmon//" becomes "/opt/qmon", while a lone "/" is kept.
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    const char* root = std::getenv("QMON_SYSROOT");
    return {name, name == "host" ? dir + "/host" : dir,
            std::string(root != nullptr ? root : "") + "/sys/class/hwmon"};
}

} // namespace qmon::host
