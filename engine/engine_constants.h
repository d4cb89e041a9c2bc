#pragma once
// Codes shared by the engine, the models and the windows: message kinds and data codes of
// the message bus, results, save kinds, temperature kinds, monitor chip types and the
// processor information bits.

#include "platform/error.h"

#include <cstdint>

namespace qmon::engine {

// Results of the message bus and other engine calls.
inline constexpr int SUCCESS = 0;
inline constexpr int FAIL = 1;

// Message kinds.
inline constexpr int DATA_CHANGE = 0;
inline constexpr int GENERATE_EVENT = 1;

// Data codes of DATA_CHANGE.
inline constexpr int AUTO_MAN_FAN = 0;       // all fans at once; reserved, nobody sends it
inline constexpr int PRESET = 1;             // no value: a preset or the defaults were loaded
inline constexpr int AUTO_MAN_SYS_FAN = 2;   // 0 automatic, 1 manual (system fans)
inline constexpr int AUTO_MAN_CPU_FAN = 3;   // 0 automatic, 1 manual (processor fan)
inline constexpr int CELSIUS_FAHRENHEIT = 4; // 1 Celsius, 0 Fahrenheit
inline constexpr int DISABLE_TOOL_TIPS = 5;  // 0 tool tips on, 1 off
inline constexpr int UNPRESET = 6;           // no value: a setting was changed by hand

// Data code of GENERATE_EVENT, and the save kind that writes restored defaults; both 0.
inline constexpr int RESTORE_DEFAULTS = 0;
// Save kind for the user's changes (companion rules applied).
inline constexpr int STANDARD_SAVE = 1;

// What a Save and Reboot did when it returns.
enum class SaveOutcome {
    kNothingToSave, // no pending change: nothing was asked or written
    kDeclined,      // the user said no: nothing was written
    kSaved,         // saved and restarted; the exit the caller gave returned
};

// Temperature kinds of the zone-limit operations.
inline constexpr int TEMP_TYPE_ABSOLUTE = 0;
inline constexpr int TEMP_TYPE_OFFSET = 1;

// Hardware-monitor chip variants reported by the fan controller.
inline constexpr int STRAYN6E = 0;
inline constexpr int STRAYN6P = 1;

// Bits of the processor information word (platform data record type 7).
inline constexpr std::uint32_t UNCONSTRAINED_MASK = 1;
inline constexpr std::uint32_t UNLOCKED_MASK = 2;
inline constexpr std::uint32_t ARDANE_MASK = 4;
inline constexpr std::uint32_t BRESSEL_MASK = 8;

// The status Reboot reports when the store has no restart call at all.
inline constexpr std::int32_t kStatusNoRebootCall = -1;

// Error kinds are qmon::error_kind (platform/error.h).

} // namespace qmon::engine
