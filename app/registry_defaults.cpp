#include "app/registry_defaults.h"

#include <cstdint>

namespace qmon::app {

std::vector<std::pair<std::string, platform::RegValue>>
InstallerDefaults(const std::string& installDir) {
    return {
        {"InstallDir", installDir},           {"ConfigFile", installDir + "/QMON.ini"},
        {"CelsiusFlag", std::uint32_t{1}},    {"TOOLTIPSFLAG", std::uint32_t{0}},
        {"InitialRunFlag", std::uint32_t{1}},
    };
}

std::vector<std::string> WriteInstallerDefaults(platform::Registry& registry,
                                                const std::string& installDir) {
    registry.CreateKey(platform::kAppKey);
    std::vector<std::string> written;
    for (const auto& [name, value] : InstallerDefaults(installDir)) {
        try {
            registry.GetValue(platform::kAppKey, name);
            continue; // present: the user's or an earlier install's, kept as it is
        } catch (const Error& error) {
            if (!error.Is(platform::kRegValueNotFound)) {
                throw;
            }
        }
        registry.SetValue(platform::kAppKey, name, value);
        written.push_back(name);
    }
    return written;
}

} // namespace qmon::app
