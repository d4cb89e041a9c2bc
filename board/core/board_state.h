#pragma once
// The changing state of a virtual board: fan controller settings, zone limits, the thermal
// model's temperatures and fan speeds, the clock generator, sensor thresholds, the
// simulation's clock and load, and the power and reboot flags. Kept as text in the board
// directory's "state" file.

#include "board/core/clock_plan.h"
#include "board/core/profile.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::board {

inline constexpr int kFanOutputs = 3;
inline constexpr int kZones = 3;

struct FanChannel {
    std::int32_t manual = 0;
    std::uint8_t manualDuty = 128; // duty in manual mode, 0..255
    std::uint32_t minPwm = 64;     // minimum duty in automatic mode, 0..255
    double smoothing = 2.0;        // seconds the automatic duty takes to settle; 0 at once
    std::int32_t minOff = 1;       // 1 run at minimum below the low limit, 0 stop
    std::int32_t association = 0;  // 0..2 the zone it follows, 3 always on
    double duty = 0;               // duty the output drives now, 0..255
};

struct ZoneState {
    std::int32_t low = 0;
    double range = 10;
    std::int32_t allOn = 0;
    double temperature = 30; // absolute degrees Celsius
};

struct SensorLimits {
    double low = 0;
    double high = 0;
    double nominal = 0;
    std::int32_t changedAt = 0;
};

struct ClockState {
    std::int32_t mode = 0;
    Triple base{};
    Triple current{};
    std::int32_t resumeBit = 0;
};

struct BoardState {
    // Power.
    bool powered = false;
    bool pendingReboot = false;
    std::uint32_t bootCount = 0;
    bool fanRedetectQueued = false;

    // Simulation: "real" follows the wall clock, "manual" stays at manualTime until stepped.
    std::string timeSource = "real";
    double manualTime = 0;
    // "host" (the machine's real processor load) or a fixed load 0..1.
    std::string load = "host";
    double modelTime = 0;
    std::uint64_t hostBusy = 0, hostTotal = 0;
    double lastLoad = 0.3;

    // Processor as the firmware set it up.
    std::uint32_t multiplier = 0;
    double vid = 0;
    std::int32_t powerLevel = 0;

    std::array<FanChannel, kFanOutputs> fans{};
    std::array<ZoneState, kZones> zones{};
    std::vector<double> fanRpm; // per fan sensor of the profile
    ClockState clock;
    std::int32_t pollingInterval = 1000;
    // Thresholds changed by callers, keyed "type.index".
    std::map<std::string, SensorLimits> limits;
};

// The state of a board straight from the factory (before its first power-on).
BoardState InitialState(const Profile& profile);

std::string SerializeState(const BoardState& state);
// Throws qmon::Error("BOARD_FILE_ERROR", ...) for malformed or inconsistent state text.
BoardState ParseState(std::string_view text, const Profile& profile, const std::string& what);

// The 16 zone ranges the fan controller accepts, in degrees Celsius.
inline constexpr std::array<double, 16> kZoneRanges{2,     2.5, 3.33, 4,     5,  6.67, 8,     10,
                                                    13.33, 16,  20,   26.67, 32, 40,   53.33, 80};
// Index of a range within kZoneRanges (compared at two decimals), or -1.
int ZoneRangeIndex(double range);

} // namespace qmon::board
