/*
 * Reads and adjusts one sensor through the shared Sensors object, and turns failed library or
 * controller calls into errors the user can read. Construction identifies the sensor and, where a
 * channel is wanted, looks it up from that identifier. Later calls address the sensor by Type and
 * Index, and the virtual ToDisplay chooses the unit of readings, nominal values and high
 * thresholds. Threshold setters forward the number unconverted and record a refusal in the dirty
 * flag.
 */
#include "cooling/sensor.h"

#include "components/component_status.h"

#include "cooling/cooling_constants.h"
#include "cooling/user_texts.h"
#include "engine/engine_constants.h"
#include "platform/message_catalog.h"
#include "platform/user_error.h"

#include <algorithm>
#include <limits>

namespace qmon::cooling {

// The fraction is dropped first and the whole part clamped after, so 72.9 gives 72 and 3000000000
// gives 2147483647 instead of wrapping to a negative number.
std::int32_t ToInt32(Number value) {
    const std::int64_t whole = value.AsInteger();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        whole, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void RequireSuccess(std::int32_t status, const std::string& what, const std::string& shown) {
    if (status != 0) {
        // A caller that passes no text of its own gets the general sentence, so the user never
        // sees the advice without a statement of what happened.
        const std::string told =
            shown.empty() ? _("The fan controller did not carry out a request.") : shown;
        throw UserError(error_kind::kInternal,
                        "The fan controller could not " + what + " (status " +
                            std::to_string(status) + ")",
                        told + "\n\n" + ControllerAdvice());
    }
}

bool Offered(std::int32_t status, const std::string& what, const std::string& shown) {
    if (status == QMON_STATUS_NOT_SUPPORTED) {
        return false;
    }
    // Status 0 passes straight through here, so the only statuses that throw are failures other
    // than "not supported".
    RequireSuccess(status, what, shown);
    return true;
}

namespace {

// The identifier the sensor library gives a sensor; a negative answer is a failed call, not
// an identifier.
std::int32_t Identify(const Sensors& sensors, std::int32_t type, std::int32_t index,
                      const std::string& name) {
    const std::int32_t id = Accepted(sensors.IdentifySensor(type, index));
    if (id < 0) {
        throw UserError(error_kind::kInternal,
                        "The sensor library could not identify " + name + " (answer " +
                            std::to_string(id) + ")",
                        _("The board's sensors could not be identified.") + "\n\n" +
                            _("Restart the computer; if this keeps happening, the sensor "
                              "driver may need to be reinstalled."));
    }
    return id;
}

} // namespace

// Members are initialised in the order the class declares them, and this relies on it: Identify
// needs the finished Name for its error text, and the channel lookup needs SensorID. Moving those
// fields in the class would read them before they are set. A failed identification throws, so no
// object exists without an identifier.
Sensor::Sensor(std::int32_t type, std::int32_t index, const std::string& name,
               const Sensors& sensors, const components::VornixApi& vornix, bool has_channel)
    : Type(type), Index(index), Name(name + std::to_string(index)),
      SensorID(Identify(sensors, type, index, Name)),
      VornixID(has_channel ? LookupVornixID(SensorID) : std::nullopt), sensors_(sensors),
      vornix_(vornix) {}

std::string Sensor::ScreenName() const {
    return cooling::ScreenName(SensorID, Name);
}

std::optional<std::string> Sensor::BoardName() const {
    return sensors_.GetSensorName(Type, Index);
}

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
    // No ToDisplay is needed, because temperatures have already returned above.
    return Number(Accepted(sensors_.GetSensorThresholdLow(Type, Index)));
}

std::optional<bool> Sensor::SetThresholdHigh(Number value) {
    if (IsVirtualFan()) {
        return std::nullopt;
    }
    if (Accepted(sensors_.SetSensorThresholdHigh(Type, Index, value.AsDouble(), 0))) {
        return true;
    }
    // The flag has no way back to false, so one refused value marks the object for the rest of its
    // life.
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
