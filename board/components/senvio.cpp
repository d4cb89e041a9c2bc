// Senvio: the sensor library of the virtual board.

#include "components/senvio.h"

#include "board/components/component_call.h"
#include "board/core/sensor_kinds.h"
#include "components/reading_kinds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace qmon::board;

// An unknown type has zero sensors rather than being an error.
int32_t Count(const Profile& p, int32_t type) {
    const SimulatedKind* kind = SimulatedKindOf(type);
    return kind == nullptr ? 0 : static_cast<int32_t>(kind->count(p));
}

// The gate for the helpers below that dereference SimulatedKindOf without a check: an unknown type
// counts 0, so no index passes and the pointer is non-null after a true result.
bool Valid(const Profile& p, int32_t type, int32_t index) {
    return index >= 0 && index < Count(p, type);
}

// The dot keeps pairs apart: type 1, index 12 gives "1.12" and type 11, index 2 gives "11.2".
std::string LimitKey(int32_t type, int32_t index) {
    return std::to_string(type) + "." + std::to_string(index);
}

// Thresholds a sensor has before anyone sets them; only for a valid sensor.
SensorLimits DefaultLimits(const Profile& p, int32_t type, int32_t index) {
    return SimulatedKindOf(type)->defaults(p, static_cast<std::size_t>(index));
}

// A stored entry replaces the defaults as a whole, not field by field. The result is a copy, so
// changing it does not change the board until it is stored again.
SensorLimits Limits(Session& s, int32_t type, int32_t index) {
    const auto it = s.state().limits.find(LimitKey(type, index));
    return it != s.state().limits.end() ? it->second : DefaultLimits(s.profile(), type, index);
}

// Only for a valid sensor.
double Reading(Session& s, int32_t type, int32_t index) {
    return SimulatedKindOf(type)->reading(s.profile(), s.state(), static_cast<std::size_t>(index),
                                          s.Now());
}

// A threshold the chip takes for a sensor of the type.
bool Plausible(int32_t type, double value) {
    const qmon::components::ReadingKindInfo* kind = qmon::components::KindOfType(type);
    return kind != nullptr && kind->threshold.Holds(value);
}

// `field` picks which member to return. An invalid sensor gives 0.0 and leaves `last_update`
// unwritten; the stamp belongs to the whole entry, so setting any one of the three values moves it
// for all.
double GetLimit(const char* call, int32_t type, int32_t index, int32_t* last_update,
                double SensorLimits::*field) {
    return RunCall<double>(call, 0.0, [&](Session& s) {
        if (!Valid(s.profile(), type, index)) {
            return 0.0;
        }
        const SensorLimits l = Limits(s, type, index);
        if (last_update != nullptr) {
            *last_update = l.changedAt;
        }
        return l.*field;
    });
}

// Returns 1 when the value is stored and 0 when it is refused, the reverse of the status calls,
// where 0 is success.
int32_t SetLimit(const char* call, int32_t type, int32_t index, double value,
                 double SensorLimits::*field) {
    return RunCall<int32_t>(call, 0, [&](Session& s) -> int32_t {
        if (!Valid(s.profile(), type, index) || !Plausible(type, value)) {
            return 0;
        }
        // Starts from the limits in force so that the other two values survive. The first change
        // to a sensor therefore stores its defaults along with the new value.
        SensorLimits l = Limits(s, type, index);
        l.*field = value;
        // The stamp is raised to at least 1 before wrapping, so a time of 0.25 becomes 1. fmod
        // keeps it below 2147483647 so that the cast cannot overflow: 2147483650 becomes 3.
        l.changedAt = static_cast<int32_t>(std::fmod(std::max(1.0, s.Now()), 2147483647.0));
        s.state().limits[LimitKey(type, index)] = l;
        s.Touch();
        return 1;
    });
}

} // namespace

QMON_BOARD_ATTACH("Senvio")

int32_t GetSensorCount(int32_t type) {
    return RunCall<int32_t>("GetSensorCount", 0,
                            [&](Session& s) { return Count(s.profile(), type); });
}

int32_t IdentifySensor(int32_t type, int32_t index) {
    return RunCall<int32_t>("IdentifySensor", -1, [&](Session& s) -> int32_t {
        if (!Valid(s.profile(), type, index)) {
            return -1;
        }
        return SimulatedKindOf(type)->id(s.profile(), static_cast<std::size_t>(index));
    });
}

double GetSensorCurrentValue(int32_t type, int32_t index) {
    // A reading that cannot be taken (a broken board) is NaN, never a plausible number.
    return RunCall<double>(
        "GetSensorCurrentValue", std::numeric_limits<double>::quiet_NaN(), [&](Session& s) {
            // An invalid sensor reads 0.0, unlike a failed call, which gives NaN.
            return Valid(s.profile(), type, index) ? Reading(s, type, index) : 0.0;
        });
}

int32_t GetSensorCurrentValues(int32_t type, double* values, int32_t size) {
    // A null buffer is refused even with size 0; to learn only the count, pass a valid pointer and
    // size 0.
    if (values == nullptr || size < 0) {
        return -1;
    }
    return RunCall<int32_t>("GetSensorCurrentValues", -1, [&](Session& s) {
        // A fault injected for the one-sensor reading holds for this way of reading too.
        const auto& faults = s.faults().calls;
        // RunCall looks up only this call's own name, so the other name has to be looked up here.
        // A NaN fault is copied as it is, which matches what the one-sensor call returns for it.
        const auto fault = faults.find("GetSensorCurrentValue");
        const int32_t count = Count(s.profile(), type);
        for (int32_t i = 0; i < std::min(count, size); ++i) {
            values[i] = fault == faults.end() ? Reading(s, type, i) : fault->second;
        }
        // The full count, not the number written: with 6 sensors and a size of 4, four values are
        // stored and 6 is returned, so the caller can see that its buffer was short.
        return count;
    });
}

int32_t QueueFanRedetect(void) {
    return RunCall<int32_t>("QueueFanRedetect", kStatusDeviceError, [](Session& s) {
        // Only records the request in the board's state; no detection runs within this call.
        s.state().fanRedetectQueued = true;
        s.Touch();
        return 0;
    });
}

int32_t GetSensorState(int32_t type, int32_t index) {
    return RunCall<int32_t>("GetSensorState", -1, [&](Session& s) -> int32_t {
        if (!Valid(s.profile(), type, index)) {
            return -1;
        }
        // The state is worked out afresh on each call from the limits in force and the present
        // reading, and nothing is stored. A fault injected for GetSensorCurrentValue is not
        // consulted here.
        const SensorLimits l = Limits(s, type, index);
        const double v = Reading(s, type, index);
        // By the kind's rules: a fan stopped on purpose is no alarm.
        return qmon::components::AlarmState(*qmon::components::KindOfType(type), v, l.high, l.low);
    });
}

double GetSensorThresholdHigh(int32_t type, int32_t index, int32_t* last_update) {
    return GetLimit("GetSensorThresholdHigh", type, index, last_update, &SensorLimits::high);
}

double GetSensorThresholdLow(int32_t type, int32_t index, int32_t* last_update) {
    return GetLimit("GetSensorThresholdLow", type, index, last_update, &SensorLimits::low);
}

double GetSensorNominalValue(int32_t type, int32_t index, int32_t* last_update) {
    return GetLimit("GetSensorNominalValue", type, index, last_update, &SensorLimits::nominal);
}

// `commit_time` is ignored in all three setters: the change takes effect at once, and its stamp
// comes from the session's time in SetLimit.
int32_t SetSensorThresholdHigh(int32_t type, int32_t index, double value, int32_t commit_time) {
    (void)commit_time;
    return SetLimit("SetSensorThresholdHigh", type, index, value, &SensorLimits::high);
}

int32_t SetSensorThresholdLow(int32_t type, int32_t index, double value, int32_t commit_time) {
    (void)commit_time;
    return SetLimit("SetSensorThresholdLow", type, index, value, &SensorLimits::low);
}

int32_t SetSensorNominalValue(int32_t type, int32_t index, double value, int32_t commit_time) {
    (void)commit_time;
    return SetLimit("SetSensorNominalValue", type, index, value, &SensorLimits::nominal);
}

int32_t ThresholdChanged(int32_t type, int32_t index, int32_t last_update) {
    return RunCall<int32_t>("ThresholdChanged", 0, [&](Session& s) -> int32_t {
        if (!Valid(s.profile(), type, index)) {
            return 0;
        }
        // Strictly later: with a stamp of 500, a caller passing 500 gets 0 and one passing 499
        // gets 1. Passing back the `last_update` from a getter thus asks whether anything was set
        // since, except for changes that got the same stamp.
        return Limits(s, type, index).changedAt > last_update ? 1 : 0;
    });
}

// Goes straight to the defaults, so a threshold stored by a setter does not show here.
double GetDefaultThresholdLow(int32_t type, int32_t index) {
    return RunCall<double>("GetDefaultThresholdLow", 0.0, [&](Session& s) {
        return Valid(s.profile(), type, index) ? DefaultLimits(s.profile(), type, index).low : 0.0;
    });
}

double GetDefaultThresholdHigh(int32_t type, int32_t index) {
    return RunCall<double>("GetDefaultThresholdHigh", 0.0, [&](Session& s) {
        return Valid(s.profile(), type, index) ? DefaultLimits(s.profile(), type, index).high : 0.0;
    });
}

int32_t SensorSupported(void) {
    return RunCall<int32_t>("SensorSupported", 0, [](Session& s) {
        // One temperature sensor or one fan is enough; no other kind of sensor is considered.
        return s.profile().temps.empty() && s.profile().fans.empty() ? 0 : 1;
    });
}

// A failure gives 0, a value that SetPollingInterval never stores.
int32_t GetPollingInterval(void) {
    return RunCall<int32_t>("GetPollingInterval", 0,
                            [](Session& s) { return s.state().pollingInterval; });
}

int32_t SetPollingInterval(int32_t interval) {
    return RunCall<int32_t>("SetPollingInterval", kStatusDeviceError, [&](Session& s) -> int32_t {
        // Milliseconds; the chip samples at most ten times a second.
        if (interval < 100 || interval > 3600000) {
            return kStatusInvalidParameter;
        }
        s.state().pollingInterval = interval;
        s.Touch();
        return 0;
    });
}
