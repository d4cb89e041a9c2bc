/*
 * Takes a snapshot of the fan controller's settings and later writes back whatever no longer
 * matches it. The snapshot holds plain pointers to the fans and zones it read, so it is usable
 * only while those objects live. Capturing lets a failed read throw, while restoring turns each
 * failure into a line of text and carries on. Each check in the restore runs after the writes
 * before it, so it also sees what they changed.
 */
#include "cooling/cooling_settings.h"

#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"

#include <exception>
#include <functional>

namespace qmon::cooling {

namespace {

// Decides whether the minimum-speed choice is read at all. A fan without a controller channel does
// not count, but a locked one does.
bool HasSystemFan(const Cooling& cooling) {
    for (const Fan* fan : cooling.FanList()) {
        if (fan->VornixID && fan->SensorID != SENSOR_VFAN1) {
            return true;
        }
    }
    return false;
}

// Runs `step`; a failure is added to `failed` as "<what>: <reason>".
void Attempt(std::vector<std::string>& failed, const std::string& what,
             const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        failed.push_back(what + ": " + error.what());
    }
}

// Whether `check` says the controller already holds a setting; false when it cannot be read.
bool Holds(const std::function<bool()>& check) {
    try {
        return check();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

CoolingSettings CaptureCoolingSettings(const Cooling& cooling, bool cpu_offset) {
    CoolingSettings settings;
    if (HasSystemFan(cooling)) {
        settings.min_off = cooling.GetMinOff();
    }
    for (Fan* fan : cooling.FanList()) {
        // A locked fan ignores mode changes, so there would be nothing to put back; a fan without
        // a channel has no controller setting.
        if (!fan->VornixID || fan->Locked.load()) {
            continue;
        }
        CoolingSettings::FanSetting setting;
        setting.fan = fan;
        setting.manual = fan->GetManualMode() != 0;
        // Read for automatic fans too, but the restore uses it only when the fan was manual.
        setting.duty = fan->GetCurrentPwmDutyPercent();
        settings.fans.push_back(setting);
    }
    for (Temp* temp : cooling.TempList()) {
        if (!temp->VornixID) {
            continue;
        }
        CoolingSettings::ZoneSetting setting;
        setting.temp = temp;
        // The kind is kept with the limits so that the restore compares and writes on the same
        // scale. With cpu_offset set, only the processor zone uses offsets; zones A and B stay
        // absolute.
        setting.kind =
            cpu_offset && temp->SensorID == SENSOR_TEMP_CPU ? TEMP_TYPE_OFFSET : TEMP_TYPE_ABSOLUTE;
        setting.low = temp->GetTempLowCelsius(setting.kind);
        setting.all_on = temp->GetTempAllOnCelsius(setting.kind);
        setting.range = temp->GetTempRangeCelsius();
        settings.zones.push_back(setting);
    }
    return settings;
}

std::vector<std::string> RestoreCoolingSettings(Cooling& cooling, const CoolingSettings& settings) {
    // Only what differs is set again: a call that keeps failing must not turn a setting the
    // change never reached into a failure to put it back. A reading that fails counts as a
    // difference.
    std::vector<std::string> failed;
    for (const CoolingSettings::FanSetting& setting : settings.fans) {
        Fan& fan = *setting.fan;
        // The duty is compared only for a manual fan: in automatic mode the controller moves it by
        // itself, and a different value there is no change to undo.
        const bool same = Holds([&] {
            const bool manual = fan.GetManualMode() != 0;
            return manual == setting.manual &&
                   (!manual || fan.GetCurrentPwmDutyPercent() == setting.duty);
        });
        if (same) {
            continue;
        }
        Attempt(failed, "the mode of " + fan.Name, [&] {
            if (setting.manual) {
                fan.SetManualModeAtDuty(Number(setting.duty));
            } else {
                fan.SetManualMode(Number(0));
            }
        });
    }
    if (settings.min_off && !Holds([&] { return cooling.GetMinOff() == *settings.min_off; })) {
        Attempt(failed, "the minimum-speed choice",
                [&] { cooling.SetMinOff(Number(*settings.min_off ? 1 : 0)); });
    }
    for (const CoolingSettings::ZoneSetting& setting : settings.zones) {
        Temp& temp = *setting.temp;
        // A range that was absent at capture has no value to write, so it is left as it is.
        if (setting.range && !Holds([&] { return temp.GetTempRangeCelsius() == setting.range; })) {
            Attempt(failed, "the range of " + temp.Name,
                    [&] { temp.SetTempRangeCelsius(*setting.range); });
        }
        if (!Holds([&] { return temp.GetTempLowCelsius(setting.kind) == setting.low; })) {
            Attempt(failed, "the low limit of " + temp.Name,
                    [&] { temp.SetTempLowCelsius(setting.low, setting.kind); });
        }
        if (!Holds([&] { return temp.GetTempAllOnCelsius(setting.kind) == setting.all_on; })) {
            Attempt(failed, "the All Fans On limit of " + temp.Name,
                    [&] { temp.SetTempAllOnCelsius(setting.all_on, setting.kind); });
        }
    }
    return failed;
}

} // namespace qmon::cooling
