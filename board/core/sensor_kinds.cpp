/*
 * Describes each simulated kind of sensor as a row of function pointers, so that callers can treat
 * temperatures, fans and voltages alike. A caller finds a row by type code, asks it for the sensor
 * count and passes indexes below that count to the other functions, which index the profile's
 * lists unchecked. Readings come from the thermal model, and a description line formats the same
 * reading.
 */
#include "board/core/sensor_kinds.h"

#include "board/core/thermal_model.h"
#include "components/senvio.h"

#include <cmath>
#include <cstdio>

namespace qmon::board {
namespace {

std::string Fixed(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// Temperatures: the profile lists their identifiers (6 processor, 4 zone A, 5 zone B).
std::size_t TemperatureCount(const Profile& p) {
    return p.temps.size();
}

std::int32_t TemperatureId(const Profile& p, std::size_t i) {
    return p.temps[i];
}

double Temperature(const Profile& p, const BoardState& st, std::size_t i, double now) {
    return TemperatureReading(p, st, p.temps[i], now);
}

SensorLimits TemperatureDefaults(const Profile& p, std::size_t i) {
    const std::int32_t id = p.temps[i];
    // In offset mode readings run from below zero up to 0, the point where tControl is reached, so
    // the limits sit there too: a tControl of 70 gives -70 to 0 around -20.
    if (id == 6 && p.CpuTempIsOffset()) {
        return {-static_cast<double>(p.tControl), 0.0, -20.0, 0};
    }
    if (id == 6) {
        return {5.0, static_cast<double>(p.tControl), 45.0, 0};
    }
    // Sensor 5 takes zone index 2 and sensor 4 index 1. The upper limit lies 5 degrees above the
    // profile's all-on limit, so an all-on limit of 55 gives 60.
    const int zone = id == 5 ? 2 : 1;
    return {5.0, p.zones[static_cast<std::size_t>(zone)].allOn + 5.0, 35.0, 0};
}

std::string TemperatureLine(const Profile& p, const BoardState& st, std::size_t i, double now) {
    const std::int32_t id = p.temps[i];
    const char* name = id == 6 ? "processor" : (id == 4 ? "zone 2 (A)" : "zone 3 (B)");
    return "temperature " + std::to_string(id) + "  " + name + ": " +
           Fixed(Temperature(p, st, i, now), 2) + " C";
}

// Fans: the speed sensors are numbered 20 + n, the fan outputs carry the fans' own
// identifiers; both read the fan's speed.
std::size_t FanCount(const Profile& p) {
    return p.fans.size();
}

std::int32_t SpeedId(const Profile&, std::size_t i) {
    return 20 + static_cast<std::int32_t>(i);
}

std::int32_t OutputId(const Profile& p, std::size_t i) {
    return p.fans[i].id;
}

double Speed(const Profile& p, const BoardState& st, std::size_t i, double now) {
    return FanReading(p, st, i, now);
}

SensorLimits FanDefaults(const Profile& p, std::size_t i) {
    // A fan of 2000 rpm gets limits of 400 and 2400 around 1200.
    const double max = p.fans[i].maxRpm;
    return {std::round(max * 0.2), std::round(max * 1.2), std::round(max * 0.6), 0};
}

std::string FanLine(const Profile& p, const BoardState& st, std::size_t i, double now) {
    return "fan " + std::to_string(p.fans[i].id) + " (output " + std::to_string(p.fans[i].output) +
           "): " + Fixed(Speed(p, st, i, now), 0) + " rpm of " + Fixed(p.fans[i].maxRpm, 0);
}

// Voltages: numbered 30 + n, ±5 % around their nominal value.
std::size_t VoltageCount(const Profile& p) {
    return p.volts.size();
}

std::int32_t VoltageId(const Profile&, std::size_t i) {
    return 30 + static_cast<std::int32_t>(i);
}

double Voltage(const Profile& p, const BoardState& st, std::size_t i, double now) {
    return VoltageReading(p, st, i, now);
}

SensorLimits VoltageDefaults(const Profile& p, std::size_t i) {
    const double n = p.volts[i].nominal;
    // Scaling by 950 and 1050 before rounding keeps whole millivolts: 3.3 V gives 3.135 and 3.465.
    return {std::round(n * 950.0) / 1000.0, std::round(n * 1050.0) / 1000.0, n, 0};
}

std::string VoltageLine(const Profile& p, const BoardState& st, std::size_t i, double now) {
    return "voltage " + p.volts[i].name + ": " + Fixed(Voltage(p, st, i, now), 3) + " V";
}

} // namespace

const std::vector<SimulatedKind>& SimulatedKinds() {
    // Built on the first call and kept for the life of the program, so row pointers stay valid.
    // The two fan rows share count, reading and limits and differ in identifier and line.
    static const std::vector<SimulatedKind> kinds = {
        {SENVIO_TYPE_TEMPERATURE, TemperatureCount, TemperatureId, Temperature, TemperatureDefaults,
         TemperatureLine},
        {SENVIO_TYPE_FAN_TACH, FanCount, SpeedId, Speed, FanDefaults, FanLine},
        {SENVIO_TYPE_VOLTAGE, VoltageCount, VoltageId, Voltage, VoltageDefaults, VoltageLine},
        {SENVIO_TYPE_FAN_CONTROLLED, FanCount, OutputId, Speed, FanDefaults, nullptr},
    };
    return kinds;
}

const SimulatedKind* SimulatedKindOf(std::int32_t type) {
    for (const SimulatedKind& kind : SimulatedKinds()) {
        if (kind.type == type) {
            return &kind;
        }
    }
    return nullptr;
}

} // namespace qmon::board
