#pragma once
// Names and vendor GUIDs of the firmware variables the program reads and writes, in the
// layout the firmware variable service takes: names as UTF-16LE code units with their
// terminating zero, GUIDs as 16 bytes (32-, 16-, 16-bit little-endian fields, then 8 bytes).

#include <array>
#include <cstdint>

namespace qmon::engine {

// Both variables are read into buffers of this size, so neither can be longer.
inline constexpr std::uint32_t kFirmwareVariableBufferSize = 1024;

// "QmonDataVar": the platform data records (read once).
inline constexpr std::array<std::uint16_t, 12> kQmonDataVarName = {
    u'Q', u'm', u'o', u'n', u'D', u'a', u't', u'a', u'V', u'a', u'r', 0};
// 1044E69D-B6FF-4FA6-B6D6-E2E027126324
inline constexpr std::array<std::uint8_t, 16> kQmonDataVarGuid = {
    0x9D, 0xE6, 0x44, 0x10, 0xFF, 0xB6, 0xA6, 0x4F, 0xB6, 0xD6, 0xE2, 0xE0, 0x27, 0x12, 0x63, 0x24};

// "Setup": the setup value block (read once, written on save).
inline constexpr std::array<std::uint16_t, 6> kSetupName = {u'S', u'e', u't', u'u', u'p', 0};
// EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9
inline constexpr std::array<std::uint8_t, 16> kSetupGuid = {
    0x43, 0xD6, 0x87, 0xEC, 0xA4, 0xEB, 0xB5, 0x4B, 0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9};

// "BmiUserSequence": the fan controller's settings sequence (written on save).
inline constexpr std::array<std::uint16_t, 16> kBmiUserSequenceName = {
    u'B', u'm', u'i', u'U', u's', u'e', u'r', u'S', u'e', u'q', u'u', u'e', u'n', u'c', u'e', 0};
// 8388ED89-444E-46F7-ABA0-D84E3B6AEFCB
inline constexpr std::array<std::uint8_t, 16> kBmiUserSequenceGuid = {
    0x89, 0xED, 0x88, 0x83, 0x4E, 0x44, 0xF7, 0x46, 0xAB, 0xA0, 0xD8, 0x4E, 0x3B, 0x6A, 0xEF, 0xCB};

// The five buffers of the "Setup" access, kept from the read of "Setup" for its write-back.
struct SetupVariableAccess {
    std::array<std::uint16_t, 6> name = kSetupName;
    std::array<std::uint8_t, 16> guid = kSetupGuid;
    std::uint32_t attributes = 0;                     // 0 before the read, then the service's
    std::uint32_t size = kFirmwareVariableBufferSize; // 1024 before the read, then the size
    std::array<std::uint8_t, kFirmwareVariableBufferSize> data{};
};

} // namespace qmon::engine
