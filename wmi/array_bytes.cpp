/*
 * Narrows a numeric array to bytes in two passes, so a value that does not fit leaves the caller's
 * buffer untouched.
 */
#include "wmi/array_bytes.h"

#include <cstring>

namespace qmon::wendry {

StoreResult StoreArrayBytes(const cimv2::SafeArray& array, std::uint8_t* buffer,
                            std::uint32_t bufferSize) {
    const std::size_t width = cimv2::ElementSize(array.ElementType());
    if (array.Dimensions() != 1 || width == 0) {
        return StoreResult::TypeMismatch;
    }
    const std::uint32_t count = array.Count();
    if (bufferSize < count) {
        return StoreResult::NotFound;
    }
    // Returns before the buffer is touched, so a null buffer of size 0 is fine for an empty array.
    if (count == 0) {
        return StoreResult::Stored;
    }
    // Three 4-byte elements need 12 bytes of data; the cast widens the count before it is
    // multiplied.
    if (array.DataSize() < static_cast<std::size_t>(count) * width) {
        return StoreResult::TypeMismatch; // an array whose data is short: nothing sound to copy
    }
    if (array.ElementType() == cimv2::VarType::UInt8) {
        std::memcpy(buffer, array.Data(), count);
        return StoreResult::Stored;
    }
    // Every element is checked before the first byte is written.
    for (std::uint32_t i = 0; i < count; ++i) {
        // With elements 10, 300, the 300 ends the call before 10 is stored.
        const std::int64_t v = array.NumberAt(i);
        if (v < 0 || v > 0xFF) {
            return StoreResult::ConversionFailed;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        buffer[i] = static_cast<std::uint8_t>(array.NumberAt(i));
    }
    return StoreResult::Stored;
}

} // namespace qmon::wendry
