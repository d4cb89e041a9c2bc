#pragma once
// Where the engine gets the components it loads itself: the setup-question store, the
// firmware variable service and the system-information collector's sources. The program
// uses the libraries in the install directory; tests supply fakes.

#include "components/board_choice.h"
#include "components/component_apis.h"
#include "platform/registry.h"

#include <memory>
#include <optional>

namespace qmon::sysinfo {
class SysInfo;
}

namespace qmon::engine {

class ComponentProvider {
public:
    virtual ~ComponentProvider() = default;
    // Absent when the library cannot be loaded. Registry errors (no application key, no
    // "InstallDir") and a library lacking one of the calls are thrown.
    virtual std::optional<components::TorvelApi> LoadTorvel() = 0;
    virtual std::optional<components::QuilmApi> LoadQuilm() = 0;
    // Creates the system-information collector and fills it; its errors are thrown.
    virtual std::unique_ptr<sysinfo::SysInfo> CreateSysInfo() = 0;
};

// The component libraries of `board` in the install directory named by "InstallDir" in
// `registry`, loaded with components::DllLoader; they stay loaded as long as the provider
// lives. The system information comes from the "SystemInfoQMON" library and the cimv2
// provider.
std::unique_ptr<ComponentProvider>
MakeLibraryComponents(const platform::Registry& registry,
                      components::Board board = components::Board::kVirtual);

} // namespace qmon::engine
