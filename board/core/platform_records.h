#pragma once
// Builds the platform data records ("QmonDataVar") the firmware publishes at start-up.

#include "board/core/clock_plan.h"
#include "board/core/profile.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qmon::board {

// Record types of the platform data records.
inline constexpr std::uint32_t kRecordMemoryFrequency = 0;
inline constexpr std::uint32_t kRecordTControl = 1;
inline constexpr std::uint32_t kRecordFsbPercentSteps = 2;
inline constexpr std::uint32_t kRecordPciSteps = 3;
inline constexpr std::uint32_t kRecordPcieSteps = 4;
inline constexpr std::uint32_t kRecordMultiplier = 5;
inline constexpr std::uint32_t kRecordFormFactor = 6;
inline constexpr std::uint32_t kRecordProcessorInfo = 7;
inline constexpr std::uint32_t kRecordFsbMhzRange = 8;
// This board's own record: the memory timings in force (tCL, tRCD, tRP, tRAS, one byte
// each). Readers that do not know the type skip its 12 bytes.
inline constexpr std::uint32_t kRecordMemoryTimings = 9;

// What the firmware found at start-up.
struct BootFacts {
    std::uint32_t memoryFrequency = 0; // MHz
    std::uint32_t multiplier = 0;
    std::array<int, 4> timings{};
    Triple base{};
};

std::vector<std::uint8_t> BuildPlatformRecords(const Profile& profile, const BootFacts& facts);

} // namespace qmon::board
