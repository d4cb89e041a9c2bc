#pragma once
// Loading a shared library by path without its extension, and finding its symbols.

#include <memory>
#include <string>

namespace qmon::platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;

    // Loads `path` + ".so". A library that cannot be loaded gives a null handle; Error()
    // then says why. A library exporting the attach check "QmonComponentAttach" is asked
    // with `interface_version` whether it serves; a non-zero answer refuses the load.
    static DynamicLibrary Load(const std::string& path_without_extension,
                               int interface_version = 0);

    bool IsNull() const { return handle_ == nullptr; }
    explicit operator bool() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }

    // The address of an exported symbol, or null when the library lacks it.
    void* Symbol(const char* name) const;

    // Typed lookup of an exported function.
    template <typename Fn> Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    std::shared_ptr<void> handle_;
    std::string path_;
    std::string error_;
};

} // namespace qmon::platform
