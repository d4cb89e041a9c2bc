#pragma once
// One object per sensor the sensor library reports. The base reads the sensor through the
// shared Sensors object; fans and temperature zones add the matching fan-controller channel.
//
// Readings run on worker threads while setters run on the GUI thread: identity fields are
// fixed at construction, flags are atomic, and the libraries accept concurrent calls.

#include "components/component_apis.h"
#include "cooling/number.h"
#include "cooling/sensors.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace qmon::cooling {

class Sensor {
public:
    virtual ~Sensor() = default;
    Sensor(const Sensor&) = delete;
    Sensor& operator=(const Sensor&) = delete;

    // The reading; temperatures in the display unit.
    Number GetCurrentValueSimple() const;
    // Absent for fan-controller channels; temperatures in the display unit.
    std::optional<Number> GetNominalValue() const;
    std::int32_t GetState() const;
    // Does nothing; always absent.
    std::optional<bool> GetThresholdChanged() const { return std::nullopt; }
    // Absent for fan-controller channels; temperatures in the display unit.
    std::optional<Number> GetThresholdHigh() const;
    // Absent for fan-controller channels and temperatures; otherwise unconverted.
    std::optional<Number> GetThresholdLow() const;
    // Absent for fan-controller channels. Passes the value unconverted; true when the
    // library accepted it, otherwise false and the object is marked dirty.
    std::optional<bool> SetThresholdHigh(Number value);
    // Absent for fan-controller channels and temperatures; otherwise as SetThresholdHigh.
    std::optional<bool> SetThresholdLow(Number value);
    // Absent for fan-controller channels; whether a threshold changed.
    std::optional<bool> ThresholdChanged() const;

    bool IsDirty() const { return IsDirtyFlag.load(); }
    // The name the windows give this fan or zone ("CPU FAN", "ZONE A"), translated.
    std::string ScreenName() const;
    // The name the sensor library gives this sensor (a board that knows its sensors'
    // names); absent otherwise.
    std::optional<std::string> BoardName() const;

    const std::int32_t Type;
    const std::int32_t Index;
    const std::string Name;
    const std::int32_t SensorID;
    // The fan-controller output or zone; absent for voltages and unknown identifiers, whose
    // objects never call the controller.
    const std::optional<std::int32_t> VornixID;

protected:
    // `name` gets the index appended. `has_channel` false leaves VornixID absent.
    Sensor(std::int32_t type, std::int32_t index, const std::string& name, const Sensors& sensors,
           const components::VornixApi& vornix, bool has_channel);

    // A library temperature (degrees Celsius) in the display unit; other kinds unchanged.
    virtual Number ToDisplay(double value) const { return Number(value); }
    void MarkDirty() { IsDirtyFlag.store(true); }
    bool IsVirtualFan() const { return Type == Sensors::SENSOR_TYPE_VFAN; }
    // The controller channel, for a call; only valid when VornixID is set.
    std::int32_t Channel() const { return *VornixID; }

    const Sensors& sensors_;
    const components::VornixApi& vornix_;

private:
    std::atomic<bool> IsDirtyFlag{false};
};

// The sensor library's answer to a call whose type is always accepted here.
template <typename T> T Accepted(const std::optional<T>& answer) {
    return answer.value_or(T{});
}

// A whole number for a 32-bit library argument, saturating at the 32-bit range.
std::int32_t ToInt32(Number value);

// Throws qmon::UserError("INTERNAL_ERROR", ...) naming `what` and the status (for the log)
// when a fan-controller call did not succeed; the user is told `shown` (translated: what
// happened, in the windows' names) and what to do. Nothing the call should have produced is
// used after a failure.
void RequireSuccess(std::int32_t status, const std::string& what, const std::string& shown = {});

// A board that lacks a setting answers "not supported" for it (the host board has no zone
// association, no minimum duty and no minimum-speed choice): false, and nothing was read or
// changed. Any other failure throws as RequireSuccess does; true on success.
bool Offered(std::int32_t status, const std::string& what, const std::string& shown = {});

} // namespace qmon::cooling
