// Senvio: the sensor library of the virtual board.

#include "components/senvio.h"

#include "board/components/component_call.h"
#include "board/core/thermal_model.h"

#include <cmath>
#include <limits>

namespace {

using namespace qmon::board;

int32_t Count(const Profile& p, int32_t type) {
    switch (type) {
    case SENVIO_TYPE_TEMPERATURE:
        return static_cast<int32_t>(p.temps.size());
    case SENVIO_TYPE_VOLTAGE:
        return static_cast<int32_t>(p.volts.size());
    case SENVIO_TYPE_FAN_TACH:
    case SENVIO_TYPE_FAN_CONTROLLED:
        return static_cast<int32_t>(p.fans.size());
    default:
        return 0;
    }
}

bool Valid(const Profile& p, int32_t type, int32_t index) {
    return index >= 0 && index < Count(p, type);
}

std::string LimitKey(int32_t type, int32_t index) {
    return std::to_string(type) + "." + std::to_string(index);
}

// Thresholds a sensor has before anyone sets them.
SensorLimits DefaultLimits(const Profile& p, int32_t type, int32_t index) {
    SensorLimits l;
    const auto i = static_cast<std::size_t>(index);
    switch (type) {
    case SENVIO_TYPE_TEMPERATURE: {
        const int32_t id = p.temps[i];
        if (id == 6 && p.CpuTempIsOffset()) {
            l = {-static_cast<double>(p.tControl), 0.0, -20.0, 0};
        } else if (id == 6) {
            l = {5.0, static_cast<double>(p.tControl), 45.0, 0};
        } else {
            const int zone = id == 5 ? 2 : 1;
            l = {5.0, p.zones[static_cast<std::size_t>(zone)].allOn + 5.0, 35.0, 0};
        }
        break;
    }
    case SENVIO_TYPE_VOLTAGE: {
        const double n = p.volts[i].nominal;
        l = {std::round(n * 950.0) / 1000.0, std::round(n * 1050.0) / 1000.0, n, 0};
        break;
    }
    default: {
        const double max = p.fans[i].maxRpm;
        l = {std::round(max * 0.2), std::round(max * 1.2), std::round(max * 0.6), 0};
        break;
    }
    }
    return l;
}

SensorLimits Limits(Session& s, int32_t type, int32_t index) {
    const auto it = s.state().limits.find(LimitKey(type, index));
    return it != s.state().limits.end() ? it->second : DefaultLimits(s.profile(), type, index);
}

double Reading(Session& s, int32_t type, int32_t index) {
    const auto i = static_cast<std::size_t>(index);
    switch (type) {
    case SENVIO_TYPE_TEMPERATURE:
        return TemperatureReading(s.profile(), s.state(), s.profile().temps[i], s.Now());
    case SENVIO_TYPE_VOLTAGE:
        return VoltageReading(s.profile(), s.state(), i, s.Now());
    default:
        return FanReading(s.profile(), s.state(), i, s.Now());
    }
}

bool Plausible(int32_t type, double value) {
    if (!std::isfinite(value)) {
        return false;
    }
    switch (type) {
    case SENVIO_TYPE_TEMPERATURE:
        return value >= -128 && value <= 200;
    case SENVIO_TYPE_VOLTAGE:
        return value >= 0 && value <= 20;
    default:
        return value >= 0 && value <= 20000;
    }
}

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

int32_t SetLimit(const char* call, int32_t type, int32_t index, double value,
                 double SensorLimits::*field) {
    return RunCall<int32_t>(call, 0, [&](Session& s) -> int32_t {
        if (!Valid(s.profile(), type, index) || !Plausible(type, value)) {
            return 0;
        }
        SensorLimits l = Limits(s, type, index);
        l.*field = value;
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
        const auto i = static_cast<std::size_t>(index);
        switch (type) {
        case SENVIO_TYPE_TEMPERATURE:
            return s.profile().temps[i];
        case SENVIO_TYPE_VOLTAGE:
            return 30 + index;
        case SENVIO_TYPE_FAN_TACH:
            return 20 + index;
        default:
            return s.profile().fans[i].id;
        }
    });
}

double GetSensorCurrentValue(int32_t type, int32_t index) {
    // A reading that cannot be taken (a broken board) is NaN, never a plausible number.
    return RunCall<double>(
        "GetSensorCurrentValue", std::numeric_limits<double>::quiet_NaN(), [&](Session& s) {
            return Valid(s.profile(), type, index) ? Reading(s, type, index) : 0.0;
        });
}

int32_t QueueFanRedetect(void) {
    return RunCall<int32_t>("QueueFanRedetect", kStatusDeviceError, [](Session& s) {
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
        const SensorLimits l = Limits(s, type, index);
        const double v = Reading(s, type, index);
        if (v > l.high) {
            return 2;
        }
        const bool stopped_on_purpose =
            (type == SENVIO_TYPE_FAN_TACH || type == SENVIO_TYPE_FAN_CONTROLLED) && v == 0.0;
        if (type != SENVIO_TYPE_TEMPERATURE && v < l.low && !stopped_on_purpose) {
            return 1;
        }
        return 0;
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
        return Limits(s, type, index).changedAt > last_update ? 1 : 0;
    });
}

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
        return s.profile().temps.empty() && s.profile().fans.empty() ? 0 : 1;
    });
}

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
