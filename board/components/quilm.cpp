// Quilm: the firmware variable service of the virtual board.

#include "components/quilm.h"

#include "board/components/component_call.h"
#include "board/core/firmware_ids.h"
#include "board/core/utf16.h"
#include "platform/error.h"

#include <cstring>

namespace {

using namespace qmon::board;

// The name up to its terminating zero unit; false when there is none within the limit.
bool ReadName(const uint16_t* name, std::string& out) {
    std::u16string units;
    // The bound is inclusive to leave room for the terminator: a name of exactly
    // kMaxVariableNameUnits units passes if the zero follows it directly. An empty name is refused
    // too.
    for (std::size_t i = 0; i <= kMaxVariableNameUnits; ++i) {
        if (name[i] == 0) {
            out = Utf16ToUtf8(units);
            return !units.empty();
        }
        units += static_cast<char16_t>(name[i]);
    }
    return false;
}

// Takes the bytes in the order given. The caller must supply as many as a Guid holds, as no length
// is passed; memcpy puts no alignment demand on the pointer.
Guid ReadGuid(const uint8_t* guid) {
    Guid g{};
    std::memcpy(g.data(), guid, g.size());
    return g;
}

// Attribute words the firmware accepts: non-volatile, boot-service and run-time access bits
// only, and run-time access only together with boot-service access.
bool ValidAttributes(uint32_t a) {
    // For example 0x7 and 0x6 pass, 0x4 fails for lack of 0x2, and 0x8 is an unknown bit. Zero
    // passes here as well, but SetVariable gives it a meaning of its own.
    return (a & ~0x7u) == 0 && ((a & 0x4u) == 0 || (a & 0x2u) != 0);
}

} // namespace

QMON_BOARD_ATTACH("Quilm")

int32_t GetVariable(const uint16_t* name, const uint8_t* guid, uint32_t* attributes, uint32_t* size,
                    uint8_t* data) {
    if (name == nullptr || guid == nullptr || attributes == nullptr || size == nullptr) {
        return kStatusInvalidParameter;
    }
    std::string text;
    if (!ReadName(name, text)) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>("GetVariable", kStatusDeviceError, [&](Session& s) -> int32_t {
        std::optional<Variable> v;
        try {
            v = s.variables().Read(text, ReadGuid(guid));
        } catch (const qmon::Error& e) {
            // Caught here because RunCall would turn every exception into the device error, and
            // the caller could not tell a bad parameter apart. The return counts as a normal
            // result, so RunCall still commits the session.
            ReportCallError("GetVariable", e.what());
            return e.Is(qmon::error_kind::kInvalidParameter) ? kStatusInvalidParameter
                                                             : kStatusDeviceError;
        }
        if (!v) {
            return kStatusNotFound;
        }
        // `size` holds the buffer's capacity on entry and the data's length on return. With 10
        // bytes stored and a capacity of 4, the call sets it to 10 and returns
        // kStatusBufferTooSmall. This comes before the check of `data`, so a caller may ask for
        // the length with a null buffer and size 0.
        if (v->data.size() > *size) {
            *size = static_cast<uint32_t>(v->data.size());
            return kStatusBufferTooSmall;
        }
        if (data == nullptr && !v->data.empty()) {
            return kStatusInvalidParameter;
        }
        // An empty variable may be read with a null `data`, which must not reach memcpy even for
        // zero bytes.
        if (!v->data.empty()) {
            std::memcpy(data, v->data.data(), v->data.size());
        }
        *attributes = v->attributes;
        *size = static_cast<uint32_t>(v->data.size());
        return 0;
    });
}

int32_t SetVariable(const uint16_t* name, const uint8_t* guid, uint32_t attributes, uint32_t size,
                    const uint8_t* data) {
    if (name == nullptr || guid == nullptr || (data == nullptr && size != 0)) {
        return kStatusInvalidParameter;
    }
    std::string text;
    if (!ReadName(name, text)) {
        return kStatusInvalidParameter;
    }
    // Zero attributes are let through because they ask for deletion below.
    if (attributes != 0 && !ValidAttributes(attributes)) {
        return kStatusInvalidParameter;
    }
    // Applies to deletions too: an oversized `size` with zero attributes is refused and removes
    // nothing.
    if (size > kMaxVariableSize) {
        return kStatusOutOfResources;
    }
    const Guid g = ReadGuid(guid);
    return RunCall<int32_t>("SetVariable", kStatusDeviceError, [&](Session& s) -> int32_t {
        // The platform data records are the firmware's own report and cannot be written.
        if (text == kQmonDataName && g == kQmonDataGuid) {
            return kStatusWriteProtected;
        }
        try {
            // Either zero alone means delete, whatever the other says; deleting a variable that
            // does not exist reports kStatusNotFound.
            if (size == 0 || attributes == 0) {
                return s.variables().Remove(text, g) ? 0 : kStatusNotFound;
            }
            s.variables().Write(text, g,
                                Variable{attributes, std::vector<uint8_t>(data, data + size)});
        } catch (const qmon::Error& e) {
            ReportCallError("SetVariable", e.what());
            return e.Is(qmon::error_kind::kInvalidParameter) ? kStatusInvalidParameter
                                                             : kStatusDeviceError;
        }
        return 0;
    });
}
