/*
 * Supplies the engine with its components from dynamic libraries: each is loaded through one
 * loader, bound to a table of entry points and then kept. A missing Torvel or Quilm library gives
 * an empty optional, which leaves the decision to the caller, while a missing system-information
 * library throws.
 */
#include "components/dll_loader.h"
#include "engine/component_provider.h"
#include "platform/error.h"
#include "sysinfo/cimv2_wmi_source.h"
#include "sysinfo/component_server.h"
#include "sysinfo/sys_info.h"

#include <vector>

namespace qmon::engine {
namespace {

// The install directory's libraries; loaded libraries stay loaded while the provider lives.
class LibraryComponents : public ComponentProvider {
public:
    LibraryComponents(const platform::Registry& registry, components::Board board)
        : loader_(registry, board) {}

    std::optional<components::TorvelApi> LoadTorvel() override {
        return Load<components::TorvelApi>(loader_.LoadTorvel());
    }
    std::optional<components::QuilmApi> LoadQuilm() override {
        return Load<components::QuilmApi>(loader_.LoadQuilm());
    }

    std::unique_ptr<sysinfo::SysInfo> CreateSysInfo() override {
        platform::DynamicLibrary library = loader_.LoadSysInfo();
        if (library.IsNull()) {
            throw Error(error_kind::kInternal,
                        "The system-information server could not be created: " + library.Error());
        }
        const components::SysInfoApi api = components::SysInfoApi::Bind(library);
        // Binding comes first because the move hands the library to the server. The server stays
        // in a member, as its root is used beyond this statement; a second call replaces it.
        server_ = std::make_unique<sysinfo::ComponentServer>(api, std::move(library));
        sysinfo::Cimv2WmiSource wmi;
        return std::make_unique<sysinfo::SysInfo>(server_->Root(), wmi);
    }

private:
    // Bind runs before the library is stored, so if it throws, nothing is added to the list.
    template <typename Api> std::optional<Api> Load(platform::DynamicLibrary library) {
        if (library.IsNull()) {
            return std::nullopt;
        }
        Api api = Api::Bind(library);
        libraries_.push_back(std::move(library));
        return api;
    }

    // Members are destroyed in reverse order: the server goes first, then the libraries, then the
    // loader.
    components::DllLoader loader_;
    std::vector<platform::DynamicLibrary> libraries_;
    std::unique_ptr<sysinfo::ComponentServer> server_;
};

} // namespace

std::unique_ptr<ComponentProvider> MakeLibraryComponents(const platform::Registry& registry,
                                                         components::Board board) {
    return std::make_unique<LibraryComponents>(registry, board);
}

} // namespace qmon::engine
