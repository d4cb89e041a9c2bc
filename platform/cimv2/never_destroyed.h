#pragma once
// A process-wide object that is built on first use inside static storage and never
// destroyed: exit hooks and thread-end hooks may still use it after static destructors
// ran, and unloading the library that holds it leaves no heap block behind.

#include <new>
#include <utility>

namespace qmon::cimv2 {

template <typename T> class NeverDestroyed {
public:
    template <typename... Args> explicit NeverDestroyed(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

} // namespace qmon::cimv2
