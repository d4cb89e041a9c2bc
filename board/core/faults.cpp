/*
 * Turns fault text into a Faults value and back. ParseFaults lets KeyValueText split the lines,
 * then sorts keys by prefix: a "load." key must name an entry of kLibraries, and other keys must
 * name an entry of kCalls. A bad name or value throws, so a caller gets a complete Faults or none.
 * SerializeFaults writes the same two key forms.
 */
#include "board/core/faults.h"

#include "board/core/key_value.h"
#include "platform/error.h"

#include <array>
#include <limits>

namespace qmon::board {
namespace {

// The size must match the number of names. One too few does not compile, and one too many leaves
// an empty view at the end, which IsComponentCall would match for an empty name.
constexpr std::array<std::string_view, 53> kCalls{
    // Torvel
    "GetTorvelQuestionData", "RebootSystem",
    // Quilm
    "GetVariable", "SetVariable",
    // Senvio
    "GetSensorCount", "IdentifySensor", "GetSensorCurrentValue", "QueueFanRedetect",
    "GetSensorState", "GetSensorThresholdHigh", "GetSensorThresholdLow", "GetSensorNominalValue",
    "SetSensorThresholdHigh", "SetSensorThresholdLow", "SetSensorNominalValue", "ThresholdChanged",
    "GetDefaultThresholdLow", "GetDefaultThresholdHigh", "SensorSupported", "GetPollingInterval",
    "SetPollingInterval",
    // Vornix
    "SetZoneAssociation", "SetManualMode", "GetManualMode", "GetCurrentPwmDuty",
    "SetCurrentPwmDuty", "GetMinPWM", "SetMinPWM", "GetSmoothing", "SetSmoothing", "GetMinOff",
    "SetMinOff", "GetTempLimit", "SetTempLimit", "GetAbsoluteLimit", "SetAbsoluteLimit",
    "GetZoneRange", "SetZoneRange", "GetStrayn6Attributes", "GetBmiBufferSize",
    "GetStrayn6BmiSequence", "GetLock", "fnVornixVersion",
    // clock
    "GetClockMode", "GetNumOfFreqSets", "GetIndexedFreq", "GetCurrentFreq", "GetClockType",
    "GetBaseFreq", "SetRealTimeFreq", "ClearResumeModeBit",
    // system information
    "SysInfoCreate", "SysInfoChildValue"};

constexpr std::array<std::string_view, 6> kLibraries{"Torvel", "Quilm", "Senvio",
                                                     "Vornix", "clock", "SystemInfoQMON"};

} // namespace

bool IsComponentCall(std::string_view name) {
    for (std::string_view c : kCalls) {
        if (c == name) {
            return true;
        }
    }
    return false;
}

bool IsComponentLibrary(std::string_view name) {
    for (std::string_view c : kLibraries) {
        if (c == name) {
            return true;
        }
    }
    return false;
}

// "nan" is matched here because ParseNumber refuses values that are not finite. The match is on
// the trimmed, lower-case word alone.
double ParseFaultStatus(std::string_view text, const std::string& what) {
    if (Trim(text) == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return ParseNumber(text, -2147483648.0, 2147483647.0, what);
}

Faults ParseFaults(std::string_view text, const std::string& what) {
    const KeyValueText kv = KeyValueText::Parse(text, what);
    Faults f;
    for (const auto& [key, value] : kv.Entries()) {
        // The prefix can also come from a section header: "[load]" followed by "Torvel = fail"
        // arrives here as "load.Torvel", and substr(5) leaves "Torvel".
        if (key.rfind("load.", 0) == 0) {
            const std::string lib = key.substr(5);
            if (!IsComponentLibrary(lib)) {
                throw Error(error_kind::kBoardFile, what + ": unknown library '" + lib + "'");
            }
            if (value != "fail" && value != "ok") {
                throw Error(error_kind::kBoardFile, what + ": " + key + " must be fail or ok");
            }
            f.loads[lib] = value == "fail";
            continue;
        }
        if (!IsComponentCall(key)) {
            throw Error(error_kind::kBoardFile, what + ": unknown component call '" + key + "'");
        }
        f.calls[key] = ParseFaultStatus(value, what + ": " + key);
    }
    return f;
}

std::string SerializeFaults(const Faults& faults) {
    KeyValueText kv;
    // An entry holding false is not written, so "load.Quilm = ok" is gone after a parse and a
    // write. Both maps are sorted by name, so the file's own order is not kept either.
    for (const auto& [lib, fail] : faults.loads) {
        if (fail) {
            kv.Set("load." + lib, "fail");
        }
    }
    for (const auto& [call, status] : faults.calls) {
        kv.Set(call, FormatNumber(status));
    }
    return "# Injected faults: component calls and the status they return.\n" + kv.Serialize();
}

} // namespace qmon::board
