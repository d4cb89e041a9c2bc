#pragma once
// Names and vendor GUIDs of the firmware variables the board keeps, GUIDs in the firmware's
// byte layout (32-bit, 16-bit, 16-bit little-endian fields, then 8 bytes as written).

#include <array>
#include <cstdint>

namespace qmon::board {

using Guid = std::array<std::uint8_t, 16>;

inline constexpr Guid kQmonDataGuid{0x9D, 0xE6, 0x44, 0x10, 0xFF, 0xB6, 0xA6, 0x4F,
                                    0xB6, 0xD6, 0xE2, 0xE0, 0x27, 0x12, 0x63, 0x24};
inline constexpr Guid kSetupGuid{0x43, 0xD6, 0x87, 0xEC, 0xA4, 0xEB, 0xB5, 0x4B,
                                 0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9};
inline constexpr Guid kBmiGuid{0x89, 0xED, 0x88, 0x83, 0x4E, 0x44, 0xF7, 0x46,
                               0xAB, 0xA0, 0xD8, 0x4E, 0x3B, 0x6A, 0xEF, 0xCB};

inline constexpr const char* kQmonDataName = "QmonDataVar";
inline constexpr const char* kSetupName = "Setup";
inline constexpr const char* kBmiName = "BmiUserSequence";

// Non-volatile, boot-service access, run-time access.
inline constexpr std::uint32_t kDefaultAttributes = 0x7;
inline constexpr std::uint32_t kAttributeNonVolatile = 0x1;

} // namespace qmon::board
