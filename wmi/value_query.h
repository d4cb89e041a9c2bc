#pragma once
// The steps the getters share: check the indexes, make sure of a connection, run
// "SELECT * FROM <class>", take the n-th instance, read the property, and hand the value
// to the getter's conversion.

#include "platform/cimv2/variant.h"
#include "wmi/string_mode.h"

#include <cstdint>
#include <functional>

namespace qmon::wendry {

inline constexpr std::int32_t kMaxInstanceIndex = 16;

// What a getter's conversion did with the value.
enum class StoreResult {
    Stored,
    NotFound,         // element index beyond the array, array larger than the buffer
    ConversionFailed, // last error 0
    TypeMismatch,     // an array of another element type
};

using StoreFunction = std::function<StoreResult(const cimv2::Variant& value, StringMode mode)>;

// Runs a getter: returns 1, or 0 with the thread's last error set. `element` is checked
// only when `hasElement` (WMIGetArrayString). Never throws.
std::int32_t RunGetter(const void* className, std::int32_t instance, const void* property,
                       bool hasElement, std::int32_t element, const StoreFunction& store);

} // namespace qmon::wendry
