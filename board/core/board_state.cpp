/*
 * Builds the factory state of a board and converts a state to and from the text of its state file.
 * SerializeState turns each field into a key and a value; ParseState reads the keys back, checks
 * the values against ranges and against the profile, and throws at the first one that does not
 * fit. The two spell their key names separately, so renaming a key or changing a list's layout has
 * to be done in both. The profile supplies the starting values and fixes how many fan speeds a
 * state must hold.
 */
#include "board/core/board_state.h"

#include "board/core/key_value.h"
#include "platform/error.h"

#include <cmath>

namespace qmon::board {
namespace {

// Gives the comma-separated form that ParseTriple splits again, in the same order.
std::string Join(const Triple& t) {
    return FormatNumber(t[0]) + ", " + FormatNumber(t[1]) + ", " + FormatNumber(t[2]);
}

// The count is checked before a number is read, so "200, 100" fails as a whole instead of leaving
// the third clock at zero. Each frequency must lie in 1..2000, which also rules out zero.
Triple ParseTriple(const KeyValueText& kv, const std::string& key) {
    const std::vector<std::string> parts = SplitList(kv.Get(key), ',');
    if (parts.size() != 3) {
        throw Error(error_kind::kBoardFile, kv.What() + ": " + key + " needs three frequencies");
    }
    Triple t{};
    for (std::size_t i = 0; i < 3; ++i) {
        t[i] = ParseNumber(parts[i], 1, 2000, kv.What() + ": " + key);
    }
    return t;
}

} // namespace

int ZoneRangeIndex(double range) {
    // Rounding lets a value with more decimals find its entry: 3.333 becomes 3.33 and gives index
    // 2, while 3.34 matches nothing and gives -1. The small tolerance avoids relying on exact
    // equality of doubles.
    const double r = std::round(range * 100.0) / 100.0;
    for (std::size_t i = 0; i < kZoneRanges.size(); ++i) {
        if (std::fabs(kZoneRanges[i] - r) < 1e-9) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Fields not assigned here keep the defaults of their structs, so the board starts unpowered, with
// a boot count of 0 and no changed limits.
BoardState InitialState(const Profile& p) {
    BoardState s;
    s.multiplier = p.multiplier;
    s.vid = p.vid;
    for (int i = 0; i < kFanOutputs; ++i) {
        FanChannel& f = s.fans[static_cast<std::size_t>(i)];
        f.association = p.outputZones[static_cast<std::size_t>(i)];
        // Output 0 gets a higher floor than the others: 77 of 255 is about 30 % duty, 64 about 25
        // %.
        f.minPwm = i == 0 ? 77 : 64;
    }
    for (int i = 0; i < kZones; ++i) {
        ZoneState& z = s.zones[static_cast<std::size_t>(i)];
        z.low = p.zones[static_cast<std::size_t>(i)].low;
        z.range = p.zones[static_cast<std::size_t>(i)].range;
        z.allOn = p.zones[static_cast<std::size_t>(i)].allOn;
        // Zone 0 starts 12 degrees above ambient and the other zones 6, so an ambient of 25 gives
        // 37, 31 and 31.
        z.temperature = p.ambient + (i == 0 ? 12 : 6);
    }
    // Straight from the factory the fans turn at half duty.
    for (FanChannel& f : s.fans) {
        f.duty = 128;
    }
    for (const FanSpec& f : p.fans) {
        // The factor repeats the duty of 128 set above, so the two must change together. A fan of
        // 3000 rpm starts at 1506; one with a negative output starts at 0. Each profile fan adds
        // one entry, in profile order, which is the count ParseState demands.
        s.fanRpm.push_back(f.output < 0 ? 0.0 : std::round(f.maxRpm * 128.0 / 255.0));
    }
    s.clock.mode = 0;
    s.clock.base = p.baseFreq;
    s.clock.current = p.baseFreq;
    return s;
}

std::string SerializeState(const BoardState& s) {
    KeyValueText kv;
    kv.Set("power.on", s.powered ? "1" : "0");
    kv.Set("power.pending_reboot", s.pendingReboot ? "1" : "0");
    kv.Set("power.boot_count", std::to_string(s.bootCount));
    kv.Set("power.fan_redetect", s.fanRedetectQueued ? "1" : "0");
    kv.Set("sim.time_source", s.timeSource);
    kv.Set("sim.time", FormatNumber(s.manualTime));
    kv.Set("sim.load", s.load);
    kv.Set("sim.model_time", FormatNumber(s.modelTime));
    kv.Set("sim.host_busy", std::to_string(s.hostBusy));
    kv.Set("sim.host_total", std::to_string(s.hostTotal));
    kv.Set("sim.last_load", FormatNumber(s.lastLoad));
    kv.Set("cpu.multiplier", std::to_string(s.multiplier));
    kv.Set("cpu.vid", FormatNumber(s.vid));
    kv.Set("cpu.power_level", std::to_string(s.powerLevel));
    for (int i = 0; i < kFanOutputs; ++i) {
        const FanChannel& f = s.fans[static_cast<std::size_t>(i)];
        const std::string k = "fan" + std::to_string(i) + ".";
        kv.Set(k + "manual", std::to_string(f.manual));
        kv.Set(k + "manual_duty", std::to_string(f.manualDuty));
        kv.Set(k + "min_pwm", std::to_string(f.minPwm));
        kv.Set(k + "smoothing", FormatNumber(f.smoothing));
        kv.Set(k + "min_off", std::to_string(f.minOff));
        kv.Set(k + "association", std::to_string(f.association));
        kv.Set(k + "duty", FormatNumber(f.duty));
    }
    for (int i = 0; i < kZones; ++i) {
        const ZoneState& z = s.zones[static_cast<std::size_t>(i)];
        const std::string k = "zone" + std::to_string(i) + ".";
        kv.Set(k + "low", std::to_string(z.low));
        kv.Set(k + "range", FormatNumber(z.range));
        kv.Set(k + "all_on", std::to_string(z.allOn));
        kv.Set(k + "temperature", FormatNumber(z.temperature));
    }
    std::string rpm;
    for (double r : s.fanRpm) {
        // The separator goes in front of every speed but the first, so the list has no trailing
        // comma.
        rpm += (rpm.empty() ? "" : ", ") + FormatNumber(r);
    }
    kv.Set("fans.rpm", rpm);
    kv.Set("clock.mode", std::to_string(s.clock.mode));
    kv.Set("clock.base", Join(s.clock.base));
    kv.Set("clock.current", Join(s.clock.current));
    kv.Set("clock.resume_bit", std::to_string(s.clock.resumeBit));
    kv.Set("sensors.polling_interval", std::to_string(s.pollingInterval));
    for (const auto& [key, l] : s.limits) {
        // Only limits present in the map get a line. The order low, high, nominal, time is what
        // ParseState relies on, since the four parts carry no names.
        kv.Set("limit." + key, FormatNumber(l.low) + ", " + FormatNumber(l.high) + ", " +
                                   FormatNumber(l.nominal) + ", " + std::to_string(l.changedAt));
    }
    return "# Virtual board state, rewritten by the board components and qmon-board.\n" +
           kv.Serialize();
}

// Fills a local state and returns it only after all checks have passed, so a caller never receives
// a half-read one. The text in what starts the error messages, to tell which file is at fault.
BoardState ParseState(std::string_view text, const Profile& p, const std::string& what) {
    const KeyValueText kv = KeyValueText::Parse(text, what);
    BoardState s;
    s.powered = kv.GetBool("power.on");
    s.pendingReboot = kv.GetBool("power.pending_reboot");
    // The bound is 2147483648, shifted as a 64-bit value because a 32-bit int cannot hold it; it
    // still fits the unsigned 32-bit field.
    s.bootCount = static_cast<std::uint32_t>(kv.GetInt("power.boot_count", 0, 1LL << 31));
    s.fanRedetectQueued = kv.GetBool("power.fan_redetect");
    s.timeSource = kv.Get("sim.time_source");
    if (s.timeSource != "real" && s.timeSource != "manual") {
        throw Error(error_kind::kBoardFile, what + ": sim.time_source must be real or manual");
    }
    s.manualTime = kv.GetDouble("sim.time", 0, 1e12);
    s.load = kv.Get("sim.load");
    if (s.load != "host") {
        // Called only for its range check. The load stays text, so "host" and a number such as
        // "0.5" share one field.
        ParseNumber(s.load, 0, 1, what + ": sim.load (host or 0..1)");
    }
    s.modelTime = kv.GetDouble("sim.model_time", 0, 1e12);
    // The counters are read as signed 64-bit integers, so INT64_MAX is the bound and the cast to
    // unsigned cannot change a value.
    s.hostBusy = static_cast<std::uint64_t>(kv.GetInt("sim.host_busy", 0, INT64_MAX));
    s.hostTotal = static_cast<std::uint64_t>(kv.GetInt("sim.host_total", 0, INT64_MAX));
    s.lastLoad = kv.GetDouble("sim.last_load", 0, 1);
    // InitialState copies the multiplier and voltage from the profile, so a profile's values must
    // lie within these ranges too, or the state written for it could not be read back.
    s.multiplier = static_cast<std::uint32_t>(kv.GetInt("cpu.multiplier", 2, 60));
    s.vid = kv.GetDouble("cpu.vid", 0.5, 2.0);
    s.powerLevel = static_cast<std::int32_t>(kv.GetInt("cpu.power_level", 0, 2));
    for (int i = 0; i < kFanOutputs; ++i) {
        FanChannel& f = s.fans[static_cast<std::size_t>(i)];
        const std::string k = "fan" + std::to_string(i) + ".";
        f.manual = static_cast<std::int32_t>(kv.GetInt(k + "manual", 0, 1));
        // The bound of 255 is what makes the narrowing to eight bits lossless.
        f.manualDuty = static_cast<std::uint8_t>(kv.GetInt(k + "manual_duty", 0, 255));
        f.minPwm = static_cast<std::uint32_t>(kv.GetInt(k + "min_pwm", 0, 255));
        f.smoothing = kv.GetDouble(k + "smoothing", 0, 3600);
        f.minOff = static_cast<std::int32_t>(kv.GetInt(k + "min_off", 0, 1));
        // The value 3 is valid but names no zone, so code that indexes zones by it must handle 3
        // first.
        f.association = static_cast<std::int32_t>(kv.GetInt(k + "association", 0, 3));
        f.duty = kv.GetDouble(k + "duty", 0, 255);
    }
    for (int i = 0; i < kZones; ++i) {
        ZoneState& z = s.zones[static_cast<std::size_t>(i)];
        const std::string k = "zone" + std::to_string(i) + ".";
        z.low = static_cast<std::int32_t>(kv.GetInt(k + "low", -128, 127));
        z.range = kv.GetDouble(k + "range", 0, 80);
        // The bounds above let through values such as 12 that are not in the table; this check
        // refuses them. A match does not snap the value: 13.331 is accepted and kept as read.
        if (ZoneRangeIndex(z.range) < 0) {
            throw Error(error_kind::kBoardFile, what + ": " + k + "range is not a zone range");
        }
        z.allOn = static_cast<std::int32_t>(kv.GetInt(k + "all_on", -128, 127));
        z.temperature = kv.GetDouble(k + "temperature", -40, 150);
    }
    for (const std::string& r : SplitList(kv.Get("fans.rpm"), ',')) {
        s.fanRpm.push_back(ParseNumber(r, 0, 20000, what + ": fans.rpm"));
    }
    // Speeds belong to fans by position, so the counts must agree. Adding a fan to a board's
    // profile makes its existing state file unreadable until a speed is added.
    if (s.fanRpm.size() != p.fans.size()) {
        throw Error(error_kind::kBoardFile, what + ": fans.rpm must list one speed per fan (" +
                                                std::to_string(p.fans.size()) + ")");
    }
    s.clock.mode = static_cast<std::int32_t>(kv.GetInt("clock.mode", 0, 3));
    // The integer range also admits 1 and 2, which are refused here.
    if (s.clock.mode != 0 && s.clock.mode != 3) {
        throw Error(error_kind::kBoardFile, what + ": clock.mode must be 0 or 3");
    }
    s.clock.base = ParseTriple(kv, "clock.base");
    s.clock.current = ParseTriple(kv, "clock.current");
    s.clock.resumeBit = static_cast<std::int32_t>(kv.GetInt("clock.resume_bit", 0, 1));
    s.pollingInterval =
        static_cast<std::int32_t>(kv.GetInt("sensors.polling_interval", 1, 3600000));
    for (const auto& [key, value] : kv.Entries()) {
        // Matches the prefix only at the start of a key. Other keys are passed over here without
        // an error.
        if (key.rfind("limit.", 0) != 0) {
            continue;
        }
        const std::vector<std::string> parts = SplitList(value, ',');
        if (parts.size() != 4) {
            throw Error(error_kind::kBoardFile,
                        what + ": " + key + " needs low, high, nominal, time");
        }
        SensorLimits l;
        l.low = ParseNumber(parts[0], -1e6, 1e6, what + ": " + key);
        l.high = ParseNumber(parts[1], -1e6, 1e6, what + ": " + key);
        l.nominal = ParseNumber(parts[2], -1e6, 1e6, what + ": " + key);
        l.changedAt =
            static_cast<std::int32_t>(ParseInteger(parts[3], 0, INT32_MAX, what + ": " + key));
        // Drops the six characters of "limit.", which restores the map key that SerializeState
        // prefixed.
        s.limits[key.substr(6)] = l;
    }
    return s;
}

} // namespace qmon::board
