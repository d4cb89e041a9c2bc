#include "cooling/sensor.h"

#include "cooling/cooling_constants.h"
#include "engine/engine_constants.h"
#include "platform/error.h"

#include <algorithm>
#include <limits>

namespace qmon::cooling {

std::int32_t ToInt32(Number value) {
    const std::int64_t whole = value.AsInteger();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        whole, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void RequireSuccess(std::int32_t status, const std::string& what) {
    if (status != 0) {
        throw Error(engine::INTERNAL_ERROR, "The fan controller could not " + what + " (status " +
                                                std::to_string(status) + ")");
    }
}

Sensor::Sensor(std::int32_t type, std::int32_t index, const std::string& name,
               const Sensors& sensors, const components::VornixApi& vornix, bool has_channel)
    : Type(type), Index(index), Name(name + std::to_string(index)),
      SensorID(Accepted(sensors.IdentifySensor(type, index))),
      VornixID(has_channel ? LookupVornixID(SensorID) : std::nullopt), sensors_(sensors),
      vornix_(vornix) {}

Number Sensor::GetCurrentValueSimple() const {
    return ToDisplay(Accepted(sensors_.GetSensorCurrentValue(Type, Index)));
}

std::optional<Number> Sensor::GetNominalValue() const {
    if (IsVirtualFan()) {
        return std::nullopt;
    }
    return ToDisplay(Accepted(sensors_.GetSensorNominalValue(Type, Index)));
}

std::int32_t Sensor::GetState() const {
    return Accepted(sensors_.GetSensorState(Type, Index));
}

std::optional<Number> Sensor::GetThresholdHigh() const {
    if (IsVirtualFan()) {
        return std::nullopt;
    }
    return ToDisplay(Accepted(sensors_.GetSensorThresholdHigh(Type, Index)));
}

std::optional<Number> Sensor::GetThresholdLow() const {
    if (IsVirtualFan() || Type == Sensors::SENSOR_TYPE_TEMP) {
        return std::nullopt;
    }
    return Number(Accepted(sensors_.GetSensorThresholdLow(Type, Index)));
}

std::optional<bool> Sensor::SetThresholdHigh(Number value) {
    if (IsVirtualFan()) {
        return std::nullopt;
    }
    if (Accepted(sensors_.SetSensorThresholdHigh(Type, Index, value.AsDouble(), 0))) {
        return true;
    }
    MarkDirty();
    return false;
}

std::optional<bool> Sensor::SetThresholdLow(Number value) {
    if (IsVirtualFan() || Type == Sensors::SENSOR_TYPE_TEMP) {
        return std::nullopt;
    }
    if (Accepted(sensors_.SetSensorThresholdLow(Type, Index, value.AsDouble(), 0))) {
        return true;
    }
    MarkDirty();
    return false;
}

std::optional<bool> Sensor::ThresholdChanged() const {
    if (IsVirtualFan()) {
        return std::nullopt;
    }
    return Accepted(sensors_.ThresholdChanged(Type, Index, 0));
}

} // namespace qmon::cooling
