/*
 * Builds the installer's list of names and values and adds to the registry key those it lacks.
 * InstallerDefaults does the checking and touches no registry, so a bad choice throws before
 * WriteInstallerDefaults creates the key. A second run over the same registry finds the names
 * present and returns an empty list, even if the choices differ.
 */
#include "app/registry_defaults.h"

#include "platform/error.h"

#include <cstdint>

namespace qmon::app {

namespace {

void RequireAbsolute(const std::string& path, const char* what) {
    if (path.empty() || path.front() != '/') {
        throw Error(std::string(what) + " must be an absolute path, not '" + path + "'");
    }
}

} // namespace

std::vector<std::pair<std::string, platform::RegValue>>
InstallerDefaults(const InstallerChoices& choices) {
    RequireAbsolute(choices.installDir, "the install directory");
    // With "/opt/qmon" and no file chosen this gives "/opt/qmon/QMON.ini".
    const std::string configFile =
        choices.configFile.empty() ? choices.installDir + "/QMON.ini" : choices.configFile;
    RequireAbsolute(configFile, "the preset file");
    std::vector<std::pair<std::string, platform::RegValue>> values{
        {"InstallDir", choices.installDir},   {"ConfigFile", configFile},
        {"CelsiusFlag", std::uint32_t{1}},    {"TOOLTIPSFLAG", std::uint32_t{0}},
        {"InitialRunFlag", std::uint32_t{1}},
    };
    if (!choices.board.empty()) {
        if (choices.board != "host" && choices.board != "virtual") {
            throw Error("the board must be 'host' or 'virtual', not '" + choices.board + "'");
        }
        values.emplace_back("Board", choices.board);
    }
    return values;
}

std::vector<std::string> WriteInstallerDefaults(platform::Registry& registry,
                                                const InstallerChoices& choices) {
    const auto values = InstallerDefaults(choices); // checked whole before anything is written
    registry.CreateKey(platform::kAppKey);
    std::vector<std::string> written;
    for (const auto& [name, value] : values) {
        try {
            // Only a probe: the value read is dropped, and the not-found error is what tells that
            // the name is free to write.
            registry.GetValue(platform::kAppKey, name);
            continue; // present: the user's or an earlier install's, kept as it is
        } catch (const Error& error) {
            // Another failure does not prove the value absent, so it must not lead to the write
            // below. It ends the run, and values set earlier in the loop are not taken back here.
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
