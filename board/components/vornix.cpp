// Vornix: the fan controller of the virtual board's hardware-monitor chip.

#include "components/vornix.h"

#include "board/components/component_call.h"
#include "board/core/bmi_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace qmon::board;

bool ValidFan(int32_t fan) {
    return fan >= 0 && fan < kFanOutputs;
}
bool ValidZone(int32_t zone) {
    return zone >= 0 && zone < kZones;
}

// Runs a call on one fan output; a bad fan number or a null out-pointer is refused.
template <typename F> int32_t FanCall(const char* call, int32_t fan, const void* out, F&& body) {
    // Both checks come before a session is opened. The fan number must be checked before the cast
    // below, which would turn -1 into a huge index.
    if (!ValidFan(fan) || out == nullptr) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>(call, kStatusDeviceError, [&](Session& s) {
        // The body gets a reference into the session's state, so a setter's assignment changes the
        // board state directly and needs no copy back.
        return body(s, s.state().fans[static_cast<std::size_t>(fan)]);
    });
}

// The same guard for a temperature zone: number and pointer are checked first, then the body works
// on the zone's entry in the state.
template <typename F> int32_t ZoneCall(const char* call, int32_t zone, const void* out, F&& body) {
    if (!ValidZone(zone) || out == nullptr) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>(call, kStatusDeviceError, [&](Session& s) {
        return body(s, s.state().zones[static_cast<std::size_t>(zone)]);
    });
}

// Setters have no out-pointer, so they pass the address of this constant to satisfy the null check
// in FanCall and ZoneCall. Its value is not read.
const int kNotNull = 0;

// A zone limit: whole degrees; the processor zone takes offsets at or below 0 when the
// processor reports its temperature as an offset.
bool ValidLimit(const Session& s, int32_t zone, int32_t limit) {
    // The same bounds that ApplyBmiSequence enforces, so a limit accepted here also loads again
    // from a saved sequence.
    if (limit < -128 || limit > 127) {
        return false;
    }
    // With an offset-reporting processor, zone 0 takes -10 or 0 but refuses 5, while zone 1 takes
    // 5.
    return !(zone == 0 && s.profile().CpuTempIsOffset() && limit > 0);
}

} // namespace

QMON_BOARD_ATTACH("Vornix")

int32_t SetZoneAssociation(int32_t fan, int32_t association) {
    return FanCall("SetZoneAssociation", fan, &kNotNull, [&](Session& s, FanChannel& f) -> int32_t {
        // ApplyBmiSequence accepts the same 0 to 3; a wider range here would produce saved
        // sequences that it refuses to load.
        if (association < 0 || association > 3) {
            return kStatusInvalidParameter;
        }
        f.association = association;
        s.Touch();
        return 0;
    });
}

int32_t SetManualMode(int32_t fan, int32_t flag) {
    return FanCall("SetManualMode", fan, &kNotNull, [&](Session& s, FanChannel& f) {
        // Any nonzero flag is stored as 1, because the settings sequence takes nothing but 0 or 1
        // in this field.
        f.manual = flag != 0 ? 1 : 0;
        // The duty set earlier takes effect at once. Going back to automatic leaves the current
        // duty as the starting value.
        if (f.manual != 0) {
            f.duty = f.manualDuty;
        }
        s.Touch();
        return 0;
    });
}

int32_t GetManualMode(int32_t fan, int32_t* flag) {
    return FanCall("GetManualMode", fan, flag, [&](Session&, FanChannel& f) {
        *flag = f.manual;
        return 0;
    });
}

// In manual mode the answer is the set duty. In automatic mode it is the fractional duty, clamped
// first so that it fits a byte, then rounded: 127.5 gives 128 and 260 gives 255.
int32_t GetCurrentPwmDuty(int32_t fan, uint8_t* duty) {
    return FanCall("GetCurrentPwmDuty", fan, duty, [&](Session&, FanChannel& f) {
        *duty = f.manual != 0 ? f.manualDuty
                              : static_cast<uint8_t>(std::lround(std::clamp(f.duty, 0.0, 255.0)));
        return 0;
    });
}

int32_t SetCurrentPwmDuty(int32_t fan, uint8_t duty) {
    return FanCall("SetCurrentPwmDuty", fan, &kNotNull, [&](Session& s, FanChannel& f) {
        // Kept in automatic mode too; it drives the fan once the fan is in manual mode.
        f.manualDuty = duty;
        // In automatic mode the current duty is left alone, so the new value shows up in
        // GetCurrentPwmDuty only after SetManualMode.
        if (f.manual != 0) {
            f.duty = duty;
        }
        s.Touch();
        return 0;
    });
}

int32_t GetMinPWM(int32_t fan, uint32_t* value) {
    return FanCall("GetMinPWM", fan, value, [&](Session&, FanChannel& f) {
        *value = f.minPwm;
        return 0;
    });
}

int32_t SetMinPWM(int32_t fan, int32_t value) {
    return FanCall("SetMinPWM", fan, &kNotNull, [&](Session& s, FanChannel& f) -> int32_t {
        // The settings sequence stores the minimum in one byte, so a larger value would be cut off
        // when it is encoded.
        if (value < 0 || value > 255) {
            return kStatusInvalidParameter;
        }
        f.minPwm = static_cast<uint32_t>(value);
        s.Touch();
        return 0;
    });
}

int32_t GetSmoothing(int32_t fan, double* value) {
    return FanCall("GetSmoothing", fan, value, [&](Session&, FanChannel& f) {
        *value = f.smoothing;
        return 0;
    });
}

int32_t SetSmoothing(int32_t fan, double value) {
    return FanCall("SetSmoothing", fan, &kNotNull, [&](Session& s, FanChannel& f) -> int32_t {
        // The finite test is needed for NaN, which would slip through both comparisons. The upper
        // bound also fits the sequence, which stores tenths of a second in 16 bits: 3600 becomes
        // 36000.
        if (!std::isfinite(value) || value < 0 || value > 3600) {
            return kStatusInvalidParameter;
        }
        f.smoothing = value;
        s.Touch();
        return 0;
    });
}

int32_t GetMinOff(int32_t fan, int32_t* flag) {
    return FanCall("GetMinOff", fan, flag, [&](Session&, FanChannel& f) {
        *flag = f.minOff;
        return 0;
    });
}

int32_t SetMinOff(int32_t fan, int32_t flag) {
    return FanCall("SetMinOff", fan, &kNotNull, [&](Session& s, FanChannel& f) {
        // Reduced to 0 or 1 for the same reason as the manual flag: ApplyBmiSequence refuses
        // larger values.
        f.minOff = flag != 0 ? 1 : 0;
        s.Touch();
        return 0;
    });
}

int32_t GetTempLimit(int32_t zone, int32_t* limit) {
    return ZoneCall("GetTempLimit", zone, limit, [&](Session&, ZoneState& z) {
        *limit = z.low;
        return 0;
    });
}

int32_t SetTempLimit(int32_t zone, int32_t limit) {
    return ZoneCall("SetTempLimit", zone, &kNotNull, [&](Session& s, ZoneState& z) -> int32_t {
        // The check needs the session's profile to know how the processor reports its temperature,
        // so it is made in the body and not before the call.
        if (!ValidLimit(s, zone, limit)) {
            return kStatusInvalidParameter;
        }
        z.low = limit;
        s.Touch();
        return 0;
    });
}

int32_t GetAbsoluteLimit(int32_t zone, int32_t* limit) {
    return ZoneCall("GetAbsoluteLimit", zone, limit, [&](Session&, ZoneState& z) {
        *limit = z.allOn;
        return 0;
    });
}

int32_t SetAbsoluteLimit(int32_t zone, int32_t limit) {
    return ZoneCall("SetAbsoluteLimit", zone, &kNotNull, [&](Session& s, ZoneState& z) -> int32_t {
        // Checked by the same rule as the low limit. The two limits are not compared with each
        // other, so a caller may set them in either order.
        if (!ValidLimit(s, zone, limit)) {
            return kStatusInvalidParameter;
        }
        z.allOn = limit;
        s.Touch();
        return 0;
    });
}

int32_t GetZoneRange(int32_t zone, double* range) {
    return ZoneCall("GetZoneRange", zone, range, [&](Session&, ZoneState& z) {
        *range = z.range;
        return 0;
    });
}

int32_t SetZoneRange(int32_t zone, double range) {
    return ZoneCall("SetZoneRange", zone, &kNotNull, [&](Session& s, ZoneState& z) -> int32_t {
        // Infinity and NaN are turned into "no match" here and do not reach the table lookup.
        const int index = std::isfinite(range) ? ZoneRangeIndex(range) : -1;
        if (index < 0) {
            return kStatusInvalidParameter;
        }
        // The table's own value is stored instead of the caller's, so the state holds exact table
        // entries, just as after ApplyBmiSequence.
        z.range = kZoneRanges[static_cast<std::size_t>(index)];
        s.Touch();
        return 0;
    });
}

int32_t GetStrayn6Attributes(int32_t* high_frequency_pwm, int32_t* chip_type, int32_t* enabled) {
    // The three pointers are checked together before anything is written, so a refused call leaves
    // the outputs as they were.
    if (high_frequency_pwm == nullptr || chip_type == nullptr || enabled == nullptr) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>("GetStrayn6Attributes", kStatusDeviceError, [&](Session& s) {
        *high_frequency_pwm = s.profile().monitorChip == kMonitorChipP ? 1 : 0;
        *chip_type = s.profile().monitorChip;
        *enabled = 1;
        return 0;
    });
}

// Tells the caller how many bytes GetStrayn6BmiSequence will write. The size is a constant and
// does not depend on the board's state.
int32_t GetBmiBufferSize(int32_t* size) {
    if (size == nullptr) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>("GetBmiBufferSize", kStatusDeviceError, [&](Session&) {
        *size = static_cast<int32_t>(kBmiSequenceSize);
        return 0;
    });
}

int32_t GetStrayn6BmiSequence(uint8_t* buffer) {
    if (buffer == nullptr) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>("GetStrayn6BmiSequence", kStatusDeviceError, [&](Session& s) {
        // Encodes the settings as they are at this moment. The call stores nothing; the board
        // reads a sequence back at power-on from its firmware variable.
        const std::vector<uint8_t> sequence = EncodeBmiSequence(s.state());
        // Writes kBmiSequenceSize bytes (64), so the buffer must be at least as large as
        // GetBmiBufferSize reports.
        std::memcpy(buffer, sequence.data(), sequence.size());
        return 0;
    });
}

int32_t GetLock(int32_t* flag) {
    if (flag == nullptr) {
        return kStatusInvalidParameter;
    }
    // The flag comes from the board's profile, not from its state, so none of the setters here
    // changes it.
    return RunCall<int32_t>("GetLock", kStatusDeviceError, [&](Session& s) {
        *flag = s.profile().fanLock;
        return 0;
    });
}

float fnVornixVersion(void) {
    return RunCall<float>("fnVornixVersion", 0.0f, [](Session&) { return 2.31f; });
}
