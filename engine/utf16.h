#pragma once
// Decoding of the firmware's UTF-16LE texts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qmon::engine {

// Decodes the code units of `field` (little-endian pairs at even positions) up to the first
// zero unit into UTF-8. Absent when the field holds no zero unit. Unpaired surrogates become
// U+FFFD.
std::optional<std::string> DecodeUtf16LeZ(std::span<const std::uint8_t> field);

} // namespace qmon::engine
