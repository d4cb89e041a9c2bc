#pragma once
// The one gateway to the sensor library: names the sensor type codes, checks the type before
// every call (an unaccepted type calls nothing and gives an absent result) and turns the
// library's integer answers into plain values. Besides the call table it keeps only the
// readings of the reading pass in progress, under a lock, so it may be used from several
// threads at once; the library accepts concurrent calls.

#include "components/component_apis.h"
#include "components/reading_kinds.h"
#include "components/senvio.h"
#include "cooling/number.h"
#include "platform/dynamic_library.h"
#include "platform/reading_pass.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qmon::components {
class DllLoader;
}

namespace qmon::cooling {

class Sensors {
public:
    // The library's own type codes (components/senvio.h) under the names the core uses.
    static constexpr std::int32_t SENSOR_TYPE_TEMP = SENVIO_TYPE_TEMPERATURE;
    static constexpr std::int32_t SENSOR_TYPE_VOLT = SENVIO_TYPE_VOLTAGE;
    static constexpr std::int32_t SENSOR_TYPE_FAN = SENVIO_TYPE_FAN_TACH;
    static constexpr std::int32_t SENSOR_TYPE_VFAN = SENVIO_TYPE_FAN_CONTROLLED;
    // Every reading kind's code (components/reading_kinds.h).
    static constexpr std::array<std::int32_t, components::kReadingKinds.size()> SENSOR_TYPES_LIST =
        [] {
            std::array<std::int32_t, components::kReadingKinds.size()> types{};
            for (std::size_t k = 0; k < types.size(); ++k) {
                types[k] = components::kReadingKinds[k].type;
            }
            return types;
        }();
    // Result of a successful SetPollingInterval.
    static constexpr int SUCCESS = 1;

    // Every call of `api` must be set. `library` keeps the library loaded while the object
    // lives (empty for fakes); its optional calls are looked up by name. Fakes may give the
    // optional GetSensorCurrentValues as `readAll`.
    explicit Sensors(const components::SenvioApi& api, platform::DynamicLibrary library = {},
                     GetSensorCurrentValuesFn readAll = nullptr);

    // Loads "Senvio" from the install directory; a library that cannot be loaded throws
    // qmon::Error("DLL_LOAD_ERROR", "Sensor DLL Module not loaded"). Registry errors and a
    // library lacking a call are thrown as they are.
    static Sensors Load(const components::DllLoader& loader);

    static bool IsSensorType(std::int32_t type);

    std::optional<std::int32_t> GetSensorCount(std::int32_t type) const;
    std::optional<std::int32_t> GetSensorState(std::int32_t type, std::int32_t index) const;
    bool SensorSupported() const;
    std::int32_t GetPollingInterval() const;
    // SUCCESS for an integer interval; a fraction calls nothing and gives absent.
    std::optional<int> SetPollingInterval(Number interval) const;

    // The library's update time is passed fresh (0) and discarded; `last_update` is unused.
    std::optional<double> GetSensorThresholdHigh(std::int32_t type, std::int32_t index,
                                                 std::int32_t last_update = 0) const;
    std::optional<double> GetSensorThresholdLow(std::int32_t type, std::int32_t index,
                                                std::int32_t last_update = 0) const;
    std::optional<double> GetSensorNominalValue(std::int32_t type, std::int32_t index,
                                                std::int32_t last_update = 0) const;

    // True when the library accepted the value.
    std::optional<bool> SetSensorThresholdHigh(std::int32_t type, std::int32_t index, double value,
                                               std::int32_t commit_time = 0) const;
    std::optional<bool> SetSensorThresholdLow(std::int32_t type, std::int32_t index, double value,
                                              std::int32_t commit_time = 0) const;
    // The library's integer answer as it is.
    std::optional<std::int32_t> SetSensorNominalValue(std::int32_t type, std::int32_t index,
                                                      double value,
                                                      std::int32_t commit_time = 0) const;

    // Inside a reading pass (platform/reading_pass.h) and with the library's optional
    // GetSensorCurrentValues, the first reading of a type in the pass reads every sensor of
    // that type in one call and the pass's other readings of the type are answered from it;
    // otherwise, and when that call fails, the one sensor is read.
    std::optional<double> GetSensorCurrentValue(std::int32_t type, std::int32_t index) const;
    std::optional<bool> ThresholdChanged(std::int32_t type, std::int32_t index,
                                         std::int32_t last_update = 0) const;
    std::optional<std::int32_t> IdentifySensor(std::int32_t type, std::int32_t index) const;

    // Fan tachometers and voltages only.
    std::optional<double> GetDefaultThresholdLow(std::int32_t type, std::int32_t index) const;
    // Temperatures and voltages only.
    std::optional<double> GetDefaultThresholdHigh(std::int32_t type, std::int32_t index) const;

    // Queues a new fan detection for the next system start; the library's status (0 when
    // it was queued).
    std::int32_t QueueFanRedetect() const;

    // The sensor's name from the library's optional GetSensorName (the chip's label or the
    // user's name for it); absent when the library has no such call, knows no name for the
    // sensor or gives an empty one.
    std::optional<std::string> GetSensorName(std::int32_t type, std::int32_t index) const;

private:
    // Per reading kind, every sensor of the kind as one GetSensorCurrentValues call read it.
    using PassReadings =
        std::array<platform::PassCache<std::vector<double>>, components::kReadingKinds.size()>;

    components::SenvioApi api_;
    platform::DynamicLibrary library_;
    GetSensorNameFn name_ = nullptr;
    GetSensorCurrentValuesFn readAll_ = nullptr;
    // Shared by copies: a pass's readings are the same whichever copy took them.
    std::shared_ptr<PassReadings> passReadings_ = std::make_shared<PassReadings>();
};

} // namespace qmon::cooling
