#pragma once
// A board profile: the fixed facts of one motherboard model (firmware identity, processor,
// clock generator, memory, sensors and the thermal defaults), read from a text file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::board {

// Processor information bits as the platform data records report them.
inline constexpr std::uint32_t kUnconstrainedBit = 1;
inline constexpr std::uint32_t kUnlockedBit = 2;
inline constexpr std::uint32_t kArdaneBit = 4;
inline constexpr std::uint32_t kBresselBit = 8;

inline constexpr int kMonitorChipE = 0;
inline constexpr int kMonitorChipP = 1;

struct FanSpec {
    std::int32_t id = 0; // sensor identifier (10, 11, 15, 16)
    int output = -1;     // fan-controller output driving it, -1 none
    double maxRpm = 0;   // speed at full duty
};

struct VoltSpec {
    std::string name;
    double nominal = 0;
};

struct MemoryModule {
    std::string locator;
    std::string bank;
    std::string manufacturer;
    std::string partNumber;
    std::string serial;
    std::uint32_t sizeMiB = 0;
};

struct ZoneDefaults {
    std::int32_t low = 0;
    double range = 0;
    std::int32_t allOn = 0;
};

struct Profile {
    std::string name;
    std::string description;

    // Firmware and DMI identity.
    std::string firmwareVersion;
    std::string firmwareVendor;
    std::string firmwareDate; // MM/DD/YYYY
    std::string boardVendor;
    std::string boardProduct;
    std::string boardVersion;
    std::string boardSerial;
    std::string systemVendor;
    std::string systemProduct;
    std::string systemVersion;
    std::string systemSerial;
    std::uint32_t formFactor = 0; // 0 ATX, 1 BTX
    int monitorChip = kMonitorChipE;
    std::int32_t fanLock = 0;

    // Processor.
    std::string cpuBrand;
    std::string cpuVendorId;
    int cpuFamily = 6;
    int cpuModel = 15;
    int cpuStepping = 6;
    std::uint32_t processorInfo = 0;
    std::uint32_t multiplier = 9;
    std::uint32_t multiplierMin = 6;
    std::uint32_t multiplierMax = 12;
    std::int32_t tControl = 85;
    int logicalProcessors = 1;
    int cores = 1;
    double tdpWatts = 65;
    double vid = 1.325;
    std::uint32_t l2CacheKiB = 2048;
    std::string socket;

    // Clock generator.
    std::int32_t clockType = 1;
    std::int32_t clockMode = 0; // mode after the first power-on
    std::array<double, 3> baseFreq{266.67, 100.0, 33.33};
    bool fsbPercent = true;        // percentage steps, else whole-MHz steps
    int fsbUpSteps = 10;           // percentage steps: +1 % .. +up %
    int fsbDownSteps = 5;          //                   -1 % .. -down %
    std::uint32_t fsbMinMHz = 200; // whole-MHz steps: min .. max - 1
    std::uint32_t fsbMaxMHz = 400;
    std::vector<double> pcieSteps; // option value = position
    std::vector<double> pciSteps;
    bool pciFollowsPcie = false;
    bool usesFsbOverrideKr2 = false; // base FSB chosen by the KR2 override question

    // Memory.
    std::string memoryType = "DDR2";
    std::vector<std::uint32_t> memoryFrequencies; // MHz, option value = position
    std::uint32_t memoryDefaultFrequency = 667;
    std::array<int, 4> timings{5, 5, 5, 15}; // tCL, tRCD, tRP, tRAS
    std::vector<MemoryModule> modules;

    // Sensors and thermal behaviour.
    std::vector<std::int32_t> temps; // identifiers of the temperature sensors
    std::vector<FanSpec> fans;
    // The zone each fan-controller output follows as the firmware sets it up at power-on
    // (0 processor zone, 1 zone 2, 2 zone 3, 3 always on): how the board's fan headers are
    // wired to its zones.
    std::array<std::int32_t, 3> outputZones{0, 1, 2};
    std::vector<VoltSpec> volts;
    std::array<ZoneDefaults, 3> zones{};
    double ambient = 26;

    std::string ProductName() const { return firmwareVersion.substr(0, 8); }
    std::string ChipsetNumber() const {
        return firmwareVersion.size() > 2 ? firmwareVersion.substr(2, 3) : std::string();
    }
    // The processor temperature is reported as an offset below tControl on a STRAYN6P chip
    // with a quad-core processor, the combination the program treats that way.
    bool CpuTempIsOffset() const {
        return monitorChip == kMonitorChipP && (processorInfo & kBresselBit) != 0;
    }
    std::uint32_t TotalMemoryMiB() const;
};

// Parses profile text; throws qmon::Error("BOARD_FILE_ERROR", ...) naming `what`, the line
// or key and the problem.
Profile ParseProfile(std::string_view text, const std::string& what);

// The names of the profiles built into the board library, default first.
const std::vector<std::string>& BuiltinProfileNames();
inline constexpr const char* kDefaultProfileName = "KR77220W";
// The text of a built-in profile, or empty when there is none of that name.
std::string_view BuiltinProfileText(std::string_view name);

// Finds a profile by name or path: a name containing '/' or ending in ".profile" is a file;
// otherwise $QMON_BOARD_PROFILES/<name>.profile when it exists, else the built-in profile.
// Returns the text; throws a clear error when nothing of that name exists.
std::string LoadProfileText(const std::string& name_or_path);

} // namespace qmon::board
