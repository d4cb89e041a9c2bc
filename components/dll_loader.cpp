#include "components/dll_loader.h"

#include "components/component_abi.h"

namespace qmon::components {

DllLoader::DllLoader() : DllLoader(platform::SystemRegistry()) {}

DllLoader::DllLoader(const platform::Registry& registry, Board board)
    : registry_(registry), board_(board) {}

std::string DllLoader::GetQMONLocation() const {
    return registry_.GetString(platform::kAppKey, "InstallDir");
}

platform::DynamicLibrary DllLoader::Load(const std::string& file_name) const {
    // The install directory is stored without a trailing separator; one is accepted anyway.
    const std::string dir = ComponentDirectory(board_, GetQMONLocation());
    return platform::DynamicLibrary::Load(dir + "/" + file_name, QMON_COMPONENT_INTERFACE_VERSION);
}

} // namespace qmon::components
