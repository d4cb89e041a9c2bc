/*
 * Reads and changes one fan's controller output, converting between percentages and duty bytes of
 * 0 to 255. Where a fan has no channel, the controller calls for its mode and duties are skipped.
 * Duty writes all pass through WriteDutyByte, which applies the processor fan's minimum. A mode
 * change reaches the controller first and is then mirrored into the cached mode and the setup
 * question, so a failed call leaves both mirrors as they were.
 */
#include "cooling/fan.h"

#include "cooling/cooling_constants.h"
#include "cooling/user_texts.h"
#include "engine/engine_constants.h"
#include "platform/error.h"
#include "platform/message_catalog.h"

#include <algorithm>

namespace qmon::cooling {
namespace {

// A NaN fails both comparisons and comes back unchanged; TruncateToInteger then makes it 0, so it
// ends as duty 0.
double LimitPercent(Number percent) {
    const double value = percent.AsDouble();
    if (value <= 0) {
        return 0;
    }
    if (value >= 100) {
        return 100;
    }
    return value;
}

} // namespace

std::string Fan::ReadFailure() const {
    return WithName(_("The fan controller could not report the state of %1."), ScreenName());
}

std::string Fan::SetFailure() const {
    return WithName(_("A setting of %1 could not be changed."), ScreenName());
}

// The fraction is dropped: 50 percent gives 127.5 and is sent as 127.
std::uint8_t DutyByteFromPercent(Number percent) {
    return static_cast<std::uint8_t>(TruncateToInteger(LimitPercent(percent) / 100 * 255));
}

// This truncates as well: byte 127 is 49.8 percent and reads as 49, while 255 reads as exactly
// 100.
int DutyPercentFromByte(std::uint32_t byte) {
    return static_cast<int>(TruncateToInteger(static_cast<double>(byte) / 255 * 100));
}

Fan::Fan(CoolingHost& host, std::int32_t index, const Sensors& sensors,
         const components::VornixApi& vornix)
    : Sensor(Sensors::SENSOR_TYPE_VFAN, index, "Fan ", sensors, vornix, true), host_(host) {}

void Fan::SetManualMode(Number flag) {
    // Checked before the lock, so a fraction throws even for a locked fan.
    if (!flag.IsInteger()) {
        throw Error(kIntRequired);
    }
    if (Locked.load()) {
        return;
    }
    const bool manual = flag.AsInteger() != 0;
    if (VornixID) {
        if (manual) {
            // A fan taken over by hand keeps the speed it runs at; a duty stored earlier is
            // never applied by the switch itself.
            WriteDutyByte(ReadDutyByte());
        }
        RequireSuccess(vornix_.SetManualMode(Channel(), ToInt32(flag)),
                       std::string("switch ") + Name + (manual ? " to manual" : " to automatic"),
                       WithName(manual ? _("%1 could not be switched to manual control.")
                                       : _("%1 could not be switched to automatic control."),
                                ScreenName()));
    }
    // Also reached by a fan without a channel, whose mode then exists only in the mirrors.
    MirrorMode(manual);
}

void Fan::SetManualModeAtDuty(Number percent) {
    if (Locked.load()) {
        return;
    }
    if (VornixID) {
        WriteDutyByte(DutyByteFromPercent(percent));
        RequireSuccess(vornix_.SetManualMode(Channel(), 1), "switch " + Name + " to manual",
                       WithName(_("%1 could not be switched to manual control."), ScreenName()));
    }
    MirrorMode(true);
}

void Fan::MirrorMode(bool manual) {
    knownManual_.store(manual ? 1 : 0);
    // Every fan but the processor fan shares the system question, so the system fan switched last
    // decides its value.
    const engine::Uqi question =
        SensorID == SENSOR_VFAN1 ? engine::CPU_Fan_Control_UQI : engine::System_Fan_Control_UQI;
    // When the board has no such question the result is absent, and the fan is not marked dirty
    // here.
    if (host_.SetQuestionGUIValue(question, manual ? 1 : 0).value_or(false)) {
        MarkDirty();
    }
}

std::int32_t Fan::GetManualMode() const {
    std::int32_t flag = 0;
    if (VornixID) {
        RequireSuccess(vornix_.GetManualMode(Channel(), &flag), "read the mode of " + Name,
                       ReadFailure());
    }
    // Each successful read refreshes the cached mode, which is mutable for this reason. A fan
    // without a channel reads as automatic.
    knownManual_.store(flag != 0 ? 1 : 0);
    return flag;
}

bool Fan::IsManualAsKnown() const {
    const int known = knownManual_.load();
    // While the mode is unknown (-1), GetManualMode reads it and fills the cache, so later calls
    // need no controller access. If that read throws, the mode stays unknown and the next call
    // tries again.
    return known < 0 ? GetManualMode() != 0 : known != 0;
}

FanReading Fan::GetCurrentValue() const {
    FanReading reading;
    reading.rpm = Accepted(sensors_.GetSensorCurrentValue(Type, Index));
    if (reading.rpm > FAN_RPM_MAX) {
        reading.rpm = FAN_RPM_MAX;
    }
    reading.duty = Locked.load() ? 100 : GetCurrentPwmDutyPercent();
    return reading;
}

// The fan must have a channel; callers check VornixID first. The same holds for MinimumDutyByte
// and WriteDutyByte.
std::uint8_t Fan::ReadDutyByte() const {
    std::uint8_t duty = 0;
    RequireSuccess(vornix_.GetCurrentPwmDuty(Channel(), &duty), "read the duty of " + Name,
                   ReadFailure());
    return duty;
}

int Fan::GetCurrentPwmDutyPercent() const {
    return VornixID ? DutyPercentFromByte(ReadDutyByte()) : 0;
}

std::uint8_t Fan::MinimumDutyByte() const {
    if (SensorID != SENSOR_VFAN1) {
        return 0;
    }
    // A board without a controller minimum (the host board, whose writer keeps its own floor)
    // sets none here.
    std::uint32_t minimum = 0;
    if (!Offered(vornix_.GetMinPWM(Channel(), &minimum), "read the minimum duty of " + Name,
                 ReadFailure())) {
        return 0;
    }
    // Capped before narrowing to a byte, since a minimum of 256 would otherwise wrap to 0 and
    // remove the floor.
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(minimum, 255));
}

void Fan::WriteDutyByte(std::uint8_t duty) {
    // The processor fan never runs below the controller's minimum.
    const std::uint8_t floor = MinimumDutyByte();
    // The larger value wins: with a floor of 64, a requested 40 is sent as 64. For the other fans
    // the floor is 0 and the request goes out unchanged.
    RequireSuccess(vornix_.SetCurrentPwmDuty(Channel(), std::max(duty, floor)),
                   "set the duty of " + Name,
                   WithName(_("The speed of %1 could not be set."), ScreenName()));
}

void Fan::SetCurrentPwmDutyPercent(Number percent) {
    // The mode is read from the controller and not from the cache, so a failed read throws before
    // any duty is written.
    if (!VornixID || GetManualMode() == 0) {
        return;
    }
    WriteDutyByte(DutyByteFromPercent(percent));
    MarkDirty();
}

void Fan::SetCurrentPwmDutyPercentButton(Number percent) {
    SetCurrentPwmDutyPercent(percent);
    // Sent even when the fan is in automatic mode and no duty was written; only an exception
    // prevents it.
    host_.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET, std::nullopt);
}

int Fan::GetMinPwmDutyPercent() const {
    std::uint32_t value = 0;
    if (VornixID) {
        RequireSuccess(vornix_.GetMinPWM(Channel(), &value), "read the minimum duty of " + Name,
                       ReadFailure());
    }
    return DutyPercentFromByte(value);
}

void Fan::SetMinPwmDutyPercent(Number percent) {
    const double limited = LimitPercent(percent);
    if (VornixID) {
        // Truncated like the running duty: 50 percent is sent as 127.
        RequireSuccess(vornix_.SetMinPWM(Channel(), static_cast<std::int32_t>(
                                                        TruncateToInteger(limited * 0.01 * 255))),
                       "set the minimum duty of " + Name, SetFailure());
    }
    MarkDirty();
}

double Fan::GetSmoothingValue() const {
    double value = 0;
    if (VornixID) {
        RequireSuccess(vornix_.GetSmoothing(Channel(), &value), "read the smoothing of " + Name,
                       ReadFailure());
    }
    return value;
}

// The value is passed on without limits, unlike the percentages above.
void Fan::SetSmoothingValue(Number value) {
    if (VornixID) {
        RequireSuccess(vornix_.SetSmoothing(Channel(), value.AsDouble()),
                       "set the smoothing of " + Name, SetFailure());
    }
    MarkDirty();
}

void Fan::SetZoneAssociation(Number value) {
    // Refused before the channel is looked at, so a fraction throws for a fan without one too.
    if (!value.IsInteger()) {
        throw Error(kIntRequired);
    }
    // On a board without zone associations the fan follows its chip's own control: nothing
    // to tie.
    if (VornixID) {
        (void)Offered(vornix_.SetZoneAssociation(Channel(), ToInt32(value)),
                      "set the zone of " + Name, SetFailure());
    }
}

} // namespace qmon::cooling
