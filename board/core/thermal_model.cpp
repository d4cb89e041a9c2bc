/*
 * Simulates heat, fan control and fan speed in one-second steps and derives the sensor readings
 * from the result. AdvanceModel runs Step for each second due, which sets fan duties from the
 * temperatures of the step before, then moves the fan speeds, then the temperatures. The reading
 * functions look at that state and add noise to their result without writing it back.
 * ReadHostCpuTimes stands apart and supplies raw counters for working out a load.
 */
#include "board/core/thermal_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qmon::board {
namespace {

constexpr double kStep = 1.0;        // seconds per model step
constexpr double kMaxCatchUp = 1800; // seconds simulated at most per call
// Time constants: each step closes 1 - exp(-1/tau) of the gap, about 6.4 % for 15 s, 1.7 % for 60
// s and 39 % for 2 s.
constexpr double kCpuTau = 15.0;     // seconds
constexpr double kZoneTau = 60.0;
constexpr double kFanTau = 2.0;

// Deterministic noise in [-1, 1] for a sensor at a whole second.
double Noise(double now, std::uint32_t sensor) {
    // Flooring gives every call within a second the same value, and the clamp at 0 keeps a
    // negative time out of the unsigned cast.
    std::uint64_t x =
        static_cast<std::uint64_t>(std::max(0.0, std::floor(now))) * 0x9E3779B97F4A7C15ULL;
    x ^= (static_cast<std::uint64_t>(sensor) + 1) * 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 29;
    return static_cast<double>(x % 20001) / 10000.0 - 1.0;
}

// Moves `value` a fraction of the way to `target`. Close enough, it takes the target itself:
// an endless exponential approach would end in subnormal numbers (and a state file that
// holds them) after a few minutes of a fan at rest.
double Approach(double value, double target, double fraction) {
    constexpr double kSnap = 1e-3;
    const double next = value + (target - value) * fraction;
    return std::fabs(target - next) < kSnap ? target : next;
}

// Airflow 0..1 of the fans on the outputs `wanted` accepts.
template <typename Wanted> double Airflow(const Profile& p, const BoardState& s, Wanted wanted) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < p.fans.size(); ++i) {
        if (p.fans[i].output >= 0 && wanted(p.fans[i].output)) {
            sum += std::clamp(s.fanRpm[i] / p.fans[i].maxRpm, 0.0, 1.0);
            ++n;
        }
    }
    // The mean over the matching fans: one at half speed and one at full speed give 0.75.
    return n == 0 ? 0.0 : sum / n;
}

// Airflow of the system fans placed for a board zone (1 zone 2, 2 zone 3): those on the
// outputs the board wires to that zone.
double ZoneAirflow(const Profile& p, const BoardState& s, int zone) {
    return Airflow(p, s, [&](int output) {
        return output > 0 && p.outputZones[static_cast<std::size_t>(output)] == zone;
    });
}

double ProcessorWatts(const Profile& p, const BoardState& s, double load) {
    const double freq_ratio = (s.clock.current[0] * s.multiplier) / (p.baseFreq[0] * p.multiplier);
    const double volt_ratio = (s.vid / p.vid) * (s.vid / p.vid);
    const double level = 1.0 + 0.1 * s.powerLevel;
    // An idle processor still draws a quarter of its rated power: 80 W gives 20 W at base clock,
    // profile voltage and power level 0.
    return p.tdpWatts * (0.25 + 0.75 * std::clamp(load, 0.0, 1.0)) * freq_ratio * volt_ratio *
           level;
}

void Step(const Profile& p, BoardState& s, double load) {
    // Fan controller: duty per output.
    for (int o = 0; o < kFanOutputs; ++o) {
        FanChannel& f = s.fans[static_cast<std::size_t>(o)];
        const double target = TargetDuty(p, s, o);
        // These cases skip smoothing: a manual duty and full duty take effect at once, and a
        // smoothing of 0 must not reach the division.
        if (f.manual != 0 || f.smoothing <= 0 || target >= 255.0) {
            f.duty = target;
        } else {
            // A smoothing of 10 closes a tenth of the gap per step; the cap at 1 prevents
            // overshoot when smoothing is below one second.
            f.duty = Approach(f.duty, target, std::min(1.0, kStep / f.smoothing));
        }
        f.duty = std::clamp(f.duty, 0.0, 255.0);
    }
    // Fan speeds follow duty with a little inertia; below about 8 % a fan stalls.
    for (std::size_t i = 0; i < p.fans.size(); ++i) {
        const int o = p.fans[i].output;
        const double duty = o < 0 ? 160.0 : s.fans[static_cast<std::size_t>(o)].duty;
        const double target = duty < 20.0 ? 0.0 : p.fans[i].maxRpm * duty / 255.0;
        s.fanRpm[i] = Approach(s.fanRpm[i], target, 1.0 - std::exp(-kStep / kFanTau));
    }
    // Heat against cooling.
    const double watts = ProcessorWatts(p, s, load);
    const double cpu_air = Airflow(p, s, [](int output) { return output == 0; });
    const double air1 = ZoneAirflow(p, s, 1);
    const double air2 = ZoneAirflow(p, s, 2);
    ZoneState& cpu = s.zones[0];
    ZoneState& zone2 = s.zones[1];
    ZoneState& zone3 = s.zones[2];
    // The rise over zone 2 per watt goes from 0.22 with full airflow to 0.80 with none: 50 W gives
    // 11 or 40 degrees. All three targets are computed before a temperature changes, so they rest
    // on the same moment.
    const double cpu_eq = zone2.temperature + watts * (0.22 + 0.58 * (1.0 - cpu_air));
    const double zone2_eq = p.ambient + (22.0 + 0.35 * watts) / (1.4 + 4.0 * air1 + 1.2 * air2);
    const double zone3_eq = p.ambient + (18.0 + 0.12 * watts) / (1.2 + 4.0 * air2 + 1.0 * air1);
    cpu.temperature = Approach(cpu.temperature, cpu_eq, 1.0 - std::exp(-kStep / kCpuTau));
    zone2.temperature = Approach(zone2.temperature, zone2_eq, 1.0 - std::exp(-kStep / kZoneTau));
    zone3.temperature = Approach(zone3.temperature, zone3_eq, 1.0 - std::exp(-kStep / kZoneTau));
}

} // namespace

double ZoneControlValue(const Profile& p, const BoardState& s, int zone) {
    const double t = s.zones[static_cast<std::size_t>(zone)].temperature;
    // With a tControl of 70, 62 degrees gives -8 and anything from 70 up gives 0, so the zone's
    // limits must use this scale too.
    if (zone == 0 && p.CpuTempIsOffset()) {
        return std::min(0.0, t - p.tControl);
    }
    return t;
}

double TargetDuty(const Profile& p, const BoardState& s, int output) {
    const FanChannel& f = s.fans[static_cast<std::size_t>(output)];
    if (f.manual != 0) {
        return f.manualDuty;
    }
    // Must come before the association is used as a zone index below.
    if (f.association == 3) {
        return 255.0;
    }
    // Above any zone's all-on limit every fan runs at full duty.
    for (int z = 0; z < kZones; ++z) {
        if (ZoneControlValue(p, s, z) >= s.zones[static_cast<std::size_t>(z)].allOn) {
            return 255.0;
        }
    }
    const ZoneState& zone = s.zones[static_cast<std::size_t>(f.association)];
    const double t = ZoneControlValue(p, s, f.association);
    if (t < zone.low) {
        return f.minOff != 0 ? static_cast<double>(f.minPwm) : 0.0;
    }
    // Testing the upper end first also keeps a range of 0 from reaching the division below.
    if (t >= zone.low + zone.range) {
        return 255.0;
    }
    const double min = static_cast<double>(f.minPwm);
    // With a minimum of 55, low 40 and range 20, 50 degrees gives 55 + 200 * 0.5 = 155.
    return min + (255.0 - min) * (t - zone.low) / zone.range;
}

bool AdvanceModel(const Profile& p, BoardState& s, double now, const LoadSource& load) {
    if (s.modelTime <= 0 || now < s.modelTime) {
        // First run, or the simulated clock was set back: start from here.
        const bool changed = s.modelTime != now;
        s.modelTime = now;
        return changed;
    }
    if (now - s.modelTime < kStep) {
        return false;
    }
    if (now - s.modelTime > kMaxCatchUp) {
        s.modelTime = now - kMaxCatchUp;
    }
    // Sampled once for all steps of this call, and not at all when no step is due.
    const double l = load();
    while (now - s.modelTime >= kStep) {
        Step(p, s, l);
        // Whole steps leave the remainder for the next call: from 100 to 102.5 two steps run and
        // modelTime ends at 102.
        s.modelTime += kStep;
    }
    return true;
}

double TemperatureReading(const Profile& p, const BoardState& s, std::int32_t sensor_id,
                          double now) {
    int zone = -1;
    switch (sensor_id) {
    case 6:
        zone = 0;
        break;
    case 4:
        zone = 1;
        break;
    case 5:
        zone = 2;
        break;
    default:
        break;
    }
    if (zone < 0) {
        return p.ambient + 0.25 * Noise(now, 100 + static_cast<std::uint32_t>(sensor_id));
    }
    const double t = s.zones[static_cast<std::size_t>(zone)].temperature +
                     0.25 * Noise(now, static_cast<std::uint32_t>(sensor_id));
    if (zone == 0 && p.CpuTempIsOffset()) {
        // Rounded to whole degrees before the subtraction; otherwise readings are in quarter
        // degrees, so 41.3 becomes 41.25.
        return std::min(0.0, std::round(t) - p.tControl);
    }
    return std::round(t * 4.0) / 4.0;
}

double FanReading(const Profile& p, const BoardState& s, std::size_t fan_index, double now) {
    const double rpm = s.fanRpm[fan_index];
    if (rpm < 1.0) {
        return 0.0;
    }
    (void)p;
    return std::round(rpm * (1.0 + 0.01 * Noise(now, 200 + static_cast<std::uint32_t>(fan_index))));
}

double VoltageReading(const Profile& p, const BoardState& s, std::size_t volt_index, double now) {
    const VoltSpec& v = p.volts[volt_index];
    const double nominal = v.name == "Vccp" ? s.vid : v.nominal;
    const double reading =
        nominal * (1.0 + 0.004 * Noise(now, 300 + static_cast<std::uint32_t>(volt_index)));
    return std::round(reading * 1000.0) / 1000.0;
}

bool ReadHostCpuTimes(std::uint64_t& busy, std::uint64_t& total) {
    std::FILE* f = std::fopen("/proc/stat", "re");
    if (f == nullptr) {
        return false;
    }
    unsigned long long v[8] = {};
    const int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2],
                              &v[3], &v[4], &v[5], &v[6], &v[7]);
    std::fclose(f);
    if (n < 4) {
        return false;
    }
    total = 0;
    for (int i = 0; i < n; ++i) {
        total += v[i];
    }
    // Waiting for I/O counts as idle where the kernel reports it. The counters run from boot, so a
    // load needs the difference of two readings.
    const std::uint64_t idle = v[3] + (n > 4 ? v[4] : 0);
    busy = total - idle;
    return true;
}

} // namespace qmon::board
