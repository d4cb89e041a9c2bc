#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace qmon::platform {

void DynamicLibrary::Closer::operator()(void* handle) const {
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

DynamicLibrary DynamicLibrary::Load(const std::string& path_without_extension,
                                    int interface_version) {
    DynamicLibrary lib;
    lib.path_ = path_without_extension + ".so";
    // RTLD_LOCAL keeps the components' identically named exports apart.
    void* handle = ::dlopen(lib.path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        lib.error_ = why != nullptr ? why : "cannot load " + lib.path_;
        return lib;
    }
    // A library may export an attach check, the counterpart of an entry point that refuses
    // the load: a non-zero result unloads it again and the load fails.
    using AttachFn = std::int32_t (*)(std::int32_t);
    if (auto attach = reinterpret_cast<AttachFn>(::dlsym(handle, "QmonComponentAttach"))) {
        if (const int status = attach(interface_version); status != 0) {
            ::dlclose(handle);
            lib.error_ =
                lib.path_ + ": the library refused to load (status " + std::to_string(status) + ")";
            return lib;
        }
    }
    lib.handle_ = std::shared_ptr<void>(handle, Closer{});
    return lib;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (!handle_) {
        return nullptr;
    }
    return ::dlsym(handle_.get(), name);
}

} // namespace qmon::platform
