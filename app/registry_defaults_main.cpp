// qmon-registry-defaults INSTALL_DIR [REGISTRY_FILE]: what the install step runs. Writes the
// installer's values for a program installed in INSTALL_DIR into the registry file
// (default: $QMON_REGISTRY, else the machine's), leaving every value already there alone.

#include "app/registry_defaults.h"
#include "platform/error.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: %s INSTALL_DIR (absolute) [REGISTRY_FILE]\n", argv[0]);
        return 2;
    }
    const std::string path = argc == 3 ? argv[2] : qmon::platform::DefaultRegistryPath();
    try {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) {
            std::filesystem::create_directories(parent);
        }
        const auto registry = qmon::platform::OpenFileRegistry(path);
        const auto written = qmon::app::WriteInstallerDefaults(*registry, argv[1]);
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
