#include "cooling/fan.h"

#include "cooling/cooling_constants.h"
#include "engine/engine_constants.h"
#include "platform/error.h"

namespace qmon::cooling {
namespace {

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

std::uint8_t DutyByteFromPercent(Number percent) {
    return static_cast<std::uint8_t>(TruncateToInteger(LimitPercent(percent) / 100 * 255));
}

int DutyPercentFromByte(std::uint32_t byte) {
    return static_cast<int>(TruncateToInteger(static_cast<double>(byte) / 255 * 100));
}

Fan::Fan(CoolingHost& host, std::int32_t index, const Sensors& sensors,
         const components::VornixApi& vornix)
    : Sensor(Sensors::SENSOR_TYPE_VFAN, index, "Fan ", sensors, vornix, true), host_(host) {}

void Fan::SetManualMode(Number flag) {
    if (!flag.IsInteger()) {
        throw Error(kIntRequired);
    }
    if (Locked.load()) {
        return;
    }
    if (VornixID) {
        vornix_.SetManualMode(Channel(), ToInt32(flag));
    }
    const engine::Uqi question =
        SensorID == SENSOR_VFAN1 ? engine::CPU_Fan_Control_UQI : engine::System_Fan_Control_UQI;
    const std::uint32_t mode = flag.AsInteger() != 0 ? 1 : 0;
    if (host_.SetQuestionGUIValue(question, mode).value_or(false)) {
        MarkDirty();
    }
}

std::int32_t Fan::GetManualMode() const {
    std::int32_t flag = 0;
    if (VornixID) {
        vornix_.GetManualMode(Channel(), &flag);
    }
    return flag;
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

int Fan::GetCurrentPwmDutyPercent() const {
    std::uint8_t duty = 0;
    if (VornixID) {
        vornix_.GetCurrentPwmDuty(Channel(), &duty);
    }
    return DutyPercentFromByte(duty);
}

void Fan::SetCurrentPwmDutyPercent(Number percent) {
    if (GetManualMode() == 0) {
        return;
    }
    if (VornixID) {
        vornix_.SetCurrentPwmDuty(Channel(), DutyByteFromPercent(percent));
    }
    MarkDirty();
}

void Fan::SetCurrentPwmDutyPercentButton(Number percent) {
    SetCurrentPwmDutyPercent(percent);
    host_.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET, std::nullopt);
}

int Fan::GetMinPwmDutyPercent() const {
    std::uint32_t value = 0;
    if (VornixID) {
        vornix_.GetMinPWM(Channel(), &value);
    }
    return DutyPercentFromByte(value);
}

void Fan::SetMinPwmDutyPercent(Number percent) {
    const double limited = LimitPercent(percent);
    if (VornixID) {
        vornix_.SetMinPWM(Channel(),
                          static_cast<std::int32_t>(TruncateToInteger(limited * 0.01 * 255)));
    }
    MarkDirty();
}

double Fan::GetSmoothingValue() const {
    double value = 0;
    if (VornixID) {
        vornix_.GetSmoothing(Channel(), &value);
    }
    return value;
}

void Fan::SetSmoothingValue(Number value) {
    if (VornixID) {
        vornix_.SetSmoothing(Channel(), value.AsDouble());
    }
    MarkDirty();
}

void Fan::SetZoneAssociation(Number value) {
    if (!value.IsInteger()) {
        throw Error(kIntRequired);
    }
    if (VornixID) {
        vornix_.SetZoneAssociation(Channel(), ToInt32(value));
    }
}

} // namespace qmon::cooling
