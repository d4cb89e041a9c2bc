// The exported C functions of libWendry, and the library's load and unload hooks.

#include "wmi/Wendry.h"

#include "platform/cimv2/variant.h"
#include "wmi/array_bytes.h"
#include "wmi/last_error.h"
#include "wmi/namespace_select.h"
#include "wmi/string_mode.h"
#include "wmi/thread_record.h"
#include "wmi/value_query.h"

#include <cstring>
#include <new>

using qmon::cimv2::ChangeType;
using qmon::cimv2::Succeeded;
using qmon::cimv2::Variant;
using qmon::cimv2::VarType;
using namespace qmon::wendry;

namespace {

// Turns C calls into work on the calling thread's connection and reports the outcome as 1 or 0
// plus a last error. A getter checks its output pointer, then hands RunGetter the names, the
// instance and a lambda. The lambda receives the value that was read, converts it, and writes to
// the caller's memory only once the conversion has succeeded; its StoreResult says how that went.
// Selecting a namespace works on the thread's record instead and replaces its connection. The load
// hook runs while the library is being loaded.
__attribute__((constructor)) void OnLibraryLoad() {
    LoadLibraryState();
}
// Because dlclose does not unmap the library, this runs when the process exits.
__attribute__((destructor)) void OnLibraryUnload() {
    UnloadLibraryState();
}

// Converts to a 16- or 32-bit integer (unless the value already has that type).
StoreResult ToInteger(const Variant& value, VarType type, std::int64_t* out) {
    // An array takes the conversion path whatever its type, so GetInteger is called directly only
    // on a single value.
    if (value.IsArray() || value.Type() != type) {
        Variant converted;
        if (!Succeeded(ChangeType(value, type, &converted))) {
            return StoreResult::ConversionFailed;
        }
        *out = converted.GetInteger();
        return StoreResult::Stored;
    }
    *out = value.GetInteger();
    return StoreResult::Stored;
}

std::int32_t SelectNamespaceExport(const void* server, const void* nameSpace) {
    // The mode is decided from both names together, before either is read, because it determines
    // how their bytes are interpreted.
    const StringMode mode = DecideMode(server, nameSpace);
    const RecordLookup lookup = CurrentRecord();
    if (lookup.record == nullptr) {
        SetLastError(lookup.failure);
        return 0;
    }
    ThreadRecord& record = *lookup.record;
    // The connection is dropped first: a failing selection leaves none.
    record.services.reset();
    const auto serverName = ReadName(server, mode);
    // Both names are read before either is checked, and a bad one ends the call with the old
    // connection already dropped.
    const auto namespaceName = ReadName(nameSpace, mode);
    if (!serverName || !namespaceName) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    // No result is checked here: a failure has to leave as an exception, which WMISelectNamespace
    // turns into 0 and a last error.
    SelectNamespace(record, *serverName, *namespaceName);
    return 1;
}

} // namespace

extern "C" {

WENDRY_API int32_t WMISelectNamespace(const void* server, const void* name_space) {
    // A C caller cannot handle a C++ exception, so whatever is thrown ends here as a last error
    // and a return of 0. The catch-all has to stay last, or the more exact codes would be lost.
    try {
        return SelectNamespaceExport(server, name_space);
    } catch (const CallFailure& failure) {
        SetLastError(failure.lastError);
    } catch (const std::bad_alloc&) {
        SetLastError(static_cast<std::uint32_t>(qmon::cimv2::kE_OUTOFMEMORY));
    } catch (...) {
        SetLastError(static_cast<std::uint32_t>(qmon::cimv2::kE_FAIL));
    }
    return 0;
}

WENDRY_API int32_t WMIGetString(const void* class_name, int32_t instance, const void* property,
                                void* text) {
    if (text == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    // The false and 0 mean that no array element is asked for; WMIGetArrayString passes true and
    // its element number.
    return RunGetter(class_name, instance, property, false, 0,
                     [&](const Variant& value, StringMode mode) {
                         // A text value is written as it stands; other values must first convert
                         // to a string.
                         if (!value.IsArray() && value.Type() == VarType::String) {
                             WriteText(text, value.GetString(), mode);
                             return StoreResult::Stored;
                         }
                         Variant converted;
                         if (!Succeeded(ChangeType(value, VarType::String, &converted))) {
                             return StoreResult::ConversionFailed;
                         }
                         WriteText(text, converted.GetString(), mode);
                         return StoreResult::Stored;
                     });
}

WENDRY_API int32_t WMIGetBool(const void* class_name, int32_t instance, const void* property,
                              int32_t* value) {
    if (value == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    return RunGetter(class_name, instance, property, false, 0, [&](const Variant& v, StringMode) {
        std::int64_t n = 0;
        // The value passes through a 16-bit integer and is not reduced to 0 or 1: a property
        // holding 5 stores 5. Callers should test for nonzero.
        const StoreResult r = ToInteger(v, VarType::Int16, &n);
        if (r == StoreResult::Stored) {
            *value = static_cast<std::int16_t>(n); // sign-extended
        }
        return r;
    });
}

WENDRY_API int32_t WMIGetShort(const void* class_name, int32_t instance, const void* property,
                               int16_t* value) {
    if (value == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    return RunGetter(class_name, instance, property, false, 0, [&](const Variant& v, StringMode) {
        std::int64_t n = 0;
        const StoreResult r = ToInteger(v, VarType::Int16, &n);
        if (r == StoreResult::Stored) {
            // The cast loses nothing, since n already came from a 16-bit value.
            const auto s = static_cast<std::int16_t>(n);
            // Copying the bytes lets the caller's pointer be unaligned.
            std::memcpy(value, &s, sizeof s);
        }
        return r;
    });
}

WENDRY_API int32_t WMIGetLong(const void* class_name, int32_t instance, const void* property,
                              int32_t* value) {
    if (value == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    return RunGetter(class_name, instance, property, false, 0, [&](const Variant& v, StringMode) {
        std::int64_t n = 0;
        // Same path as WMIGetShort, with 32 bits as the target width.
        const StoreResult r = ToInteger(v, VarType::Int32, &n);
        if (r == StoreResult::Stored) {
            const auto l = static_cast<std::int32_t>(n);
            std::memcpy(value, &l, sizeof l);
        }
        return r;
    });
}

WENDRY_API int32_t WMIGetArray(const void* class_name, int32_t instance, const void* property,
                               uint8_t* buffer, uint32_t buffer_size) {
    // A null buffer is accepted with size 0, where StoreArrayBytes writes nothing: an empty
    // numeric array succeeds and a longer one gives NotFound.
    if (buffer == nullptr && buffer_size > 0) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    return RunGetter(class_name, instance, property, false, 0, [&](const Variant& v, StringMode) {
        if (!v.IsArray()) {
            return StoreResult::ConversionFailed;
        }
        return StoreArrayBytes(v.GetArray(), buffer, buffer_size);
    });
}

WENDRY_API int32_t WMIGetArrayString(const void* class_name, int32_t instance, const void* property,
                                     int32_t element, void* text) {
    if (text == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    return RunGetter(
        class_name, instance, property, true, element, [&](const Variant& v, StringMode mode) {
            if (!v.IsArray()) {
                return StoreResult::ConversionFailed;
            }
            const auto& array = v.GetArray();
            if (array.Dimensions() != 1 || array.ElementType() != VarType::String) {
                return StoreResult::TypeMismatch;
            }
            // Elements count from 1 for the caller and from 0 in the array. With three strings,
            // element 3 passes and reads index 2, while element 4 gives NotFound.
            if (static_cast<std::uint32_t>(element) > array.Count()) {
                return StoreResult::NotFound;
            }
            WriteText(text, array.StringAt(static_cast<std::uint32_t>(element) - 1), mode);
            return StoreResult::Stored;
        });
}

WENDRY_API uint32_t WendryGetLastError(void) {
    return GetLastError();
}

} // extern "C"
