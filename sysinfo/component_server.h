#pragma once
// The system-information server reached through the component's C calls.

#include "components/component_apis.h"
#include "platform/dynamic_library.h"
#include "sysinfo/sources.h"

#include <memory>

namespace qmon::sysinfo {

// The root object of a server created with SysInfoCreate; it is released with the object.
// Failed calls throw qmon::Error("INTERNAL_ERROR", ...) naming the call and the child.
class ComponentServer {
public:
    // Creates the root; throws when SysInfoCreate gives none. `library` is kept loaded.
    ComponentServer(const components::SysInfoApi& api, platform::DynamicLibrary library = {});
    ~ComponentServer();
    ComponentServer(const ComponentServer&) = delete;
    ComponentServer& operator=(const ComponentServer&) = delete;

    ServerObject& Root();

private:
    class Node;
    components::SysInfoApi api_;
    platform::DynamicLibrary library_;
    QmonSysInfoNode* root_handle_ = nullptr;
    std::unique_ptr<Node> root_;
};

} // namespace qmon::sysinfo
