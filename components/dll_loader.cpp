#include "components/dll_loader.h"

#include "components/component_abi.h"

namespace qmon::components {

DllLoader::DllLoader() : registry_(platform::SystemRegistry()) {}

DllLoader::DllLoader(const platform::Registry& registry) : registry_(registry) {}

std::string DllLoader::GetQMONLocation() const {
    return registry_.GetString(platform::kAppKey, "InstallDir");
}

platform::DynamicLibrary DllLoader::Load(const std::string& file_name) const {
    std::string dir = GetQMONLocation();
    // The install directory is stored without a trailing separator; accept one anyway.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) {
        dir.pop_back();
    }
    return platform::DynamicLibrary::Load(dir + "/" + file_name, QMON_COMPONENT_INTERFACE_VERSION);
}

} // namespace qmon::components
