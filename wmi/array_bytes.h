#pragma once
// WMIGetArray's conversion: a numeric array stored as one byte per element.

#include "platform/cimv2/variant.h"
#include "wmi/value_query.h"

#include <cstdint>

namespace qmon::wendry {

// Stores element i of `array` in buffer[i], for all its elements, when every element is
// an integer from 0 to 255 (a byte array is copied whole). Writes nothing otherwise:
// TypeMismatch for a string array, NotFound when the array has more elements than
// `bufferSize`, ConversionFailed when an element does not fit in a byte.
StoreResult StoreArrayBytes(const cimv2::SafeArray& array, std::uint8_t* buffer,
                            std::uint32_t bufferSize);

} // namespace qmon::wendry
