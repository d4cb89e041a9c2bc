#pragma once
// The firmware's platform data records ("QmonDataVar"): a packed little-endian sequence of
// records, each an 8-byte header (type, length) and a 4-byte first payload word, followed by
// a type-dependent payload for types 2, 3, 4 and 8. The length field is not used: the parser
// advances by the sizes each type defines.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qmon::engine {

// One front-side bus step. Type-2 records give percentage steps (direction 0 up, 1 down);
// type-8 records give whole-MHz steps, whose value and frequency are the MHz number.
struct FsbStep {
    std::int8_t direction = 0;
    std::int64_t value = 0; // percent (signed 8-bit in the record) or whole MHz
    double frequency = 0;   // MHz: a single-precision value, or a whole number for type 8
    std::string label;      // "+5.0%", "-10.0%", "Default", "" or the MHz number
    bool operator==(const FsbStep&) const = default;
};

// One PCI or PCI Express step: the option value of its setup question and its frequency.
struct BusStep {
    std::int8_t option_value = 0;
    double frequency = 0; // MHz, single precision in the record
    bool operator==(const BusStep&) const = default;
};

// Everything the records set, with the defaults that hold when a record is missing.
struct PlatformData {
    std::uint32_t CurrentMemoryFrequency = 0;
    std::int32_t tControl = 0;
    std::vector<FsbStep> fsbFrequencySSDList;
    std::vector<BusStep> pciFrequencySSDList;
    std::vector<BusStep> pcieFrequencySSDList;
    int FsbUsesPercentage = 0;
    std::uint32_t CPU_Multiplier = 16;
    std::uint32_t BoardFormFactor = 0;
    std::uint32_t ProcessorInfo = 0;
    int ProcessorInfoUnconstrained = 0;
    int ProcessorInfoUnlocked = 0;
    int ProcessorInfoArdane = 0;
    int ProcessorInfoBressel = 0;
    std::uint32_t fsbFrequencyMin = 0;
    std::uint32_t fsbFrequencyMax = 0;
    std::int8_t fsbFrequencyStep = 0;
};

// A type-8 record may list at most this many whole-MHz steps; a wider range is rejected
// rather than filling memory.
inline constexpr std::uint32_t kMaxFsbRangeSteps = 4096;

// The label of a percentage step: "Default" for 0 percent, "-p.0%" going down, "+p.0%"
// going up, empty for any other direction.
std::string FsbPercentLabel(std::int8_t direction, std::int8_t percent);

// Parses the valid bytes of the variable. Records are read while a whole 8-byte header lies
// within the bytes; a record whose payload would run past them fails with a
// qmon::Error("INTERNAL_ERROR", ...) that names the record's type and offset.
PlatformData ParsePlatformDataRecords(std::span<const std::uint8_t> bytes);

} // namespace qmon::engine
