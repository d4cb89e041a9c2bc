// qmon-registry-defaults [--board host|virtual] [--config-file FILE] INSTALL_DIR
//                        [REGISTRY_FILE]
// What an installer runs: writes the installer's values for a program installed in
// INSTALL_DIR into the registry file (default: $QMON_REGISTRY, else the machine's), leaving
// every value already there alone. --board adds the board choice, --config-file names the
// preset file (default: QMON.ini beside the program).

#include "app/registry_defaults.h"
#include "platform/error.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--board host|virtual] [--config-file FILE] INSTALL_DIR "
                 "[REGISTRY_FILE]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    qmon::app::InstallerChoices choices;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--board") == 0 && hasValue) {
            choices.board = argv[++i];
        } else if (std::strcmp(argv[i], "--config-file") == 0 && hasValue) {
            choices.configFile = argv[++i];
        } else if (argv[i][0] == '-') {
            return Usage(argv[0]);
        } else {
            operands.emplace_back(argv[i]);
        }
    }
    if (operands.empty() || operands.size() > 2) {
        return Usage(argv[0]);
    }
    choices.installDir = operands[0];
    const std::string path =
        operands.size() == 2 ? operands[1] : qmon::platform::DefaultRegistryPath();
    try {
        // Every value is checked before the file or its folder is touched.
        qmon::app::InstallerDefaults(choices);
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) {
            std::filesystem::create_directories(parent);
        }
        const auto registry = qmon::platform::OpenFileRegistry(path);
        const auto written = qmon::app::WriteInstallerDefaults(*registry, choices);
        std::string names;
        for (const auto& name : written) {
            names += (names.empty() ? "" : ", ") + name;
        }
        std::printf("Registry %s: %s\n", path.c_str(),
                    written.empty() ? "every installer value was present"
                                    : ("added " + names).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot write the installer's values to %s: %s\n", path.c_str(),
                     error.what());
        return 1;
    }
    return 0;
}
