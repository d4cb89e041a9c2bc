#pragma once
// The kinds of reading a board reports, one row each: what the sensor library calls the kind
// (its type code), how a person and a script name it, its unit, where the host board finds
// it in hwmon and how the raw number becomes a value, and the alarm rules both boards apply.
// Every layer that handles readings by kind reads this table; a new kind is a new row.

#include "components/senvio.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qmon::components {

enum class ReadingKind { kTemperature, kFan, kVoltage, kDuty };

struct ValueRange {
    double min;
    double max;
    constexpr bool Holds(double value) const {
        return value >= min && value <= max; // false for NaN and, with finite ends, infinities
    }
};

struct ReadingKindInfo {
    ReadingKind kind;
    std::int32_t type;     // the sensor library's type code (components/senvio.h)
    std::string_view name; // "temperature": the kind in listings and scripts
    std::string_view unit; // "°C": the unit of the value a listing shows
    int decimals;          // digits after the point on a line of text
    // Identifiers of the host board's readings without a role: first_id, first_id + 1, ...
    std::int32_t first_id;

    // hwmon: channels are prefix + N ("temp1"), the value in prefix + N + input_suffix
    // ("temp1_input"; an empty suffix when the channel's own file is the value).
    std::string_view prefix;
    std::string_view input_suffix;
    double scale;            // the attribute's raw number divided by this is the value
    ValueRange reading;      // outside it a chip is broken or the channel unconnected: no reading
    bool zero_is_no_reading; // a raw 0 comes from a dead sensor
    std::array<std::string_view, 2> high_suffixes; // thresholds, the first present wins
    std::array<std::string_view, 2> low_suffixes;

    // Alarms: whether a value below the low threshold is one, and whether 0 is a fan stopped
    // on purpose (never an alarm).
    bool low_alarm;
    bool zero_is_stopped;
    // The thresholds the virtual board's sensor chip accepts.
    ValueRange threshold;
};

// In the order the boards list their readings: temperatures, fan speeds, voltages, then the
// fan outputs. A broken or unconnected temperature sensor reads 0, -128 or -273 °C; nothing
// in a working PC is below -55 °C or above 150 °C, no rail beyond ±60 V, no fan above
// 30000 rpm. The fan outputs' value in hwmon is the duty, 0..255 (shown in percent); the
// sensor library reports each output's fan speed, so their thresholds are in rpm.
inline constexpr std::array<ReadingKindInfo, 4> kReadingKinds = {{
    {.kind = ReadingKind::kTemperature,
     .type = SENVIO_TYPE_TEMPERATURE,
     .name = "temperature",
     .unit = "\u00b0C",
     .decimals = 1,
     .first_id = 100,
     .prefix = "temp",
     .input_suffix = "_input",
     .scale = 1000.0,
     .reading = {-55.0, 150.0},
     .zero_is_no_reading = true,
     .high_suffixes = {"_max", "_crit"},
     .low_suffixes = {"_min", ""},
     .low_alarm = false,
     .zero_is_stopped = false,
     .threshold = {-128.0, 200.0}},
    {.kind = ReadingKind::kFan,
     .type = SENVIO_TYPE_FAN_TACH,
     .name = "fan",
     .unit = "rpm",
     .decimals = 0,
     .first_id = 200,
     .prefix = "fan",
     .input_suffix = "_input",
     .scale = 1.0,
     .reading = {0.0, 30000.0},
     .zero_is_no_reading = false,
     .high_suffixes = {"_max", ""},
     .low_suffixes = {"_min", ""},
     .low_alarm = true,
     .zero_is_stopped = true,
     .threshold = {0.0, 20000.0}},
    {.kind = ReadingKind::kVoltage,
     .type = SENVIO_TYPE_VOLTAGE,
     .name = "voltage",
     .unit = "V",
     .decimals = 3,
     .first_id = 300,
     .prefix = "in",
     .input_suffix = "_input",
     .scale = 1000.0,
     .reading = {-60.0, 60.0},
     .zero_is_no_reading = false,
     .high_suffixes = {"_max", ""},
     .low_suffixes = {"_min", ""},
     .low_alarm = true,
     .zero_is_stopped = false,
     .threshold = {0.0, 20.0}},
    {.kind = ReadingKind::kDuty,
     .type = SENVIO_TYPE_FAN_CONTROLLED,
     .name = "duty",
     .unit = "%",
     .decimals = 0,
     .first_id = 400,
     .prefix = "pwm",
     .input_suffix = "",
     .scale = 1.0,
     .reading = {0.0, 255.0},
     .zero_is_no_reading = false,
     .high_suffixes = {"", ""},
     .low_suffixes = {"", ""},
     .low_alarm = true,
     .zero_is_stopped = true,
     .threshold = {0.0, 20000.0}},
}};

// The row of a kind; every kind has one.
constexpr const ReadingKindInfo& KindInfo(ReadingKind kind) {
    for (const ReadingKindInfo& info : kReadingKinds) {
        if (info.kind == kind) {
            return info;
        }
    }
    return kReadingKinds[0];
}

// The row of a sensor library type code, or null for a code that is no kind.
constexpr const ReadingKindInfo* KindOfType(std::int32_t type) {
    for (const ReadingKindInfo& info : kReadingKinds) {
        if (info.type == type) {
            return &info;
        }
    }
    return nullptr;
}

// The value of a raw hwmon number in the kind's unit, or nothing when it is no reading.
inline std::optional<double> ConvertRaw(const ReadingKindInfo& info, std::int64_t raw) {
    if (raw == 0 && info.zero_is_no_reading) {
        return std::nullopt;
    }
    const double value = static_cast<double>(raw) / info.scale;
    if (!info.reading.Holds(value)) {
        return std::nullopt;
    }
    return value;
}

// The alarm state of a value against its thresholds: 2 above the high one, 1 below the low
// one where the kind has low alarms (a fan stopped on purpose is none), else 0.
inline std::int32_t AlarmState(const ReadingKindInfo& info, double value,
                               std::optional<double> high, std::optional<double> low) {
    if (high && value > *high) {
        return 2;
    }
    if (low && value < *low && info.low_alarm && !(info.zero_is_stopped && value == 0.0)) {
        return 1;
    }
    return 0;
}

} // namespace qmon::components
