/*
 * Forwards requests to the sensor library through a table of bound calls and answers "absent",
 * without calling, when a type code is not accepted. Load obtains the library and binds the table;
 * the constructor then checks the table and looks up two optional calls by name, for names and for
 * reading a whole kind at once. Current values have the longest path: within a reading pass they
 * can come from readings that copies of the object share, with the single-sensor call as the
 * fallback. The other requests go directly to the library.
 */
#include "cooling/sensors.h"

#include "components/dll_loader.h"
#include "components/dunvarra_type_defs.h"
#include "platform/error.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace qmon::cooling {
namespace {

// Serves the calls that accept fewer kinds than IsSensorType does, such as the default thresholds.
bool OneOf(std::int32_t type, std::initializer_list<std::int32_t> accepted) {
    return std::find(accepted.begin(), accepted.end(), type) != accepted.end();
}

void RequireAllCalls(const components::SenvioApi& api) {
    if (!api.Complete()) {
        throw Error(error_kind::kInternal, "The sensor library's call table is incomplete");
    }
}

} // namespace

// The table is checked before anything is looked up, so an incomplete one throws and leaves no
// object. With a real library the lookup replaces `readAll_`, which means the `readAll` argument
// counts only when `library` is empty.
Sensors::Sensors(const components::SenvioApi& api, platform::DynamicLibrary library,
                 GetSensorCurrentValuesFn readAll)
    : api_(api), library_(std::move(library)), readAll_(readAll) {
    RequireAllCalls(api_);
    if (!library_.IsNull()) {
        name_ = library_.Function<GetSensorNameFn>("GetSensorName");
        readAll_ = library_.Function<GetSensorCurrentValuesFn>("GetSensorCurrentValues");
    }
}

Sensors Sensors::Load(const components::DllLoader& loader) {
    platform::DynamicLibrary library = loader.LoadSenvio();
    if (library.IsNull()) {
        throw Error(error_kind::kDllLoad, "Sensor DLL Module not loaded");
    }
    // Binding has to come before the move, since `library` no longer holds the module afterwards.
    // The object then owns the library its bound functions live in.
    const components::SenvioApi api = components::SenvioApi::Bind(library);
    return Sensors(api, std::move(library));
}

bool Sensors::IsSensorType(std::int32_t type) {
    return components::KindOfType(type) != nullptr;
}

std::optional<std::int32_t> Sensors::GetSensorCount(std::int32_t type) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    return api_.GetSensorCount(type);
}

std::optional<std::int32_t> Sensors::GetSensorState(std::int32_t type, std::int32_t index) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    return api_.GetSensorState(type, index);
}

bool Sensors::SensorSupported() const {
    return api_.SensorSupported() != 0;
}

std::int32_t Sensors::GetPollingInterval() const {
    return api_.GetPollingInterval();
}

std::optional<int> Sensors::SetPollingInterval(Number interval) const {
    // The kind of the number decides, not its value: 5 is forwarded, while 5.0 is a fraction and
    // gives absent without a call.
    if (!interval.IsInteger()) {
        return std::nullopt;
    }
    api_.SetPollingInterval(static_cast<std::int32_t>(interval.AsInteger()));
    return SUCCESS;
}

std::optional<double> Sensors::GetSensorThresholdHigh(std::int32_t type, std::int32_t index,
                                                      std::int32_t /*last_update*/) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    std::int32_t update_time = 0;
    return api_.GetSensorThresholdHigh(type, index, &update_time);
}

std::optional<double> Sensors::GetSensorThresholdLow(std::int32_t type, std::int32_t index,
                                                     std::int32_t /*last_update*/) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    std::int32_t update_time = 0;
    return api_.GetSensorThresholdLow(type, index, &update_time);
}

std::optional<double> Sensors::GetSensorNominalValue(std::int32_t type, std::int32_t index,
                                                     std::int32_t /*last_update*/) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    std::int32_t update_time = 0;
    return api_.GetSensorNominalValue(type, index, &update_time);
}

std::optional<bool> Sensors::SetSensorThresholdHigh(std::int32_t type, std::int32_t index,
                                                    double value, std::int32_t commit_time) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    // Nonzero means accepted here. Callers see three outcomes: absent for an unknown type, false
    // for a refusal and true for an accepted value.
    return api_.SetSensorThresholdHigh(type, index, value, commit_time) != 0;
}

std::optional<bool> Sensors::SetSensorThresholdLow(std::int32_t type, std::int32_t index,
                                                   double value, std::int32_t commit_time) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    return api_.SetSensorThresholdLow(type, index, value, commit_time) != 0;
}

std::optional<std::int32_t> Sensors::SetSensorNominalValue(std::int32_t type, std::int32_t index,
                                                           double value,
                                                           std::int32_t commit_time) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    return api_.SetSensorNominalValue(type, index, value, commit_time);
}

std::optional<double> Sensors::GetSensorCurrentValue(std::int32_t type, std::int32_t index) const {
    const components::ReadingKindInfo* kind = components::KindOfType(type);
    if (kind == nullptr) {
        return std::nullopt;
    }
    // The shared readings need the optional call, a pass in progress and an index that can be a
    // list position. If one of these is missing, control drops to the single call at the end.
    if (readAll_ != nullptr && index >= 0 && platform::ReadingPass::Current() != 0) {
        // Room for every sensor a board has of one type; more are read one by one.
        constexpr std::int32_t kRoom = 32;
        // The distance from the start of the table is the kind's position, which picks its cache
        // in `passReadings_`. This requires KindOfType to return a pointer into kReadingKinds
        // itself, not to a copy of an entry.
        const auto slot = static_cast<std::size_t>(kind - components::kReadingKinds.data());
        try {
            // The result is held in a local list, so the bounds check and the read below work on
            // the same data even while other threads read sensors.
            const std::vector<double> readings = (*passReadings_)[slot].Get([&] {
                std::vector<double> all(kRoom);
                const std::int32_t count = readAll_(type, all.data(), kRoom);
                if (count < 0) {
                    // Throwing, rather than returning an empty list, keeps a failed call from
                    // counting as a result. The catch below takes it and the one sensor is read
                    // instead.
                    throw Error(error_kind::kInternal, "The sensors could not be read together");
                }
                // The list is cut to what the library filled: a count of 3 leaves 3 entries, so
                // the zeros behind them cannot pass for readings. A count of 40 is capped at 32,
                // and sensors 32 to 39 then fail the size check below and are read one by one.
                all.resize(static_cast<std::size_t>(std::min(count, kRoom)));
                return all;
            });
            if (static_cast<std::size_t>(index) < readings.size()) {
                return readings[static_cast<std::size_t>(index)];
            }
        } catch (const Error&) {
            // Read the one sensor below, as without the call.
        }
    }
    return api_.GetSensorCurrentValue(type, index);
}

std::optional<bool> Sensors::ThresholdChanged(std::int32_t type, std::int32_t index,
                                              std::int32_t last_update) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    // Unlike the threshold getters, this call does hand the caller's `last_update` to the library.
    return api_.ThresholdChanged(type, index, last_update) != 0;
}

std::optional<std::int32_t> Sensors::IdentifySensor(std::int32_t type, std::int32_t index) const {
    if (!IsSensorType(type)) {
        return std::nullopt;
    }
    return api_.IdentifySensor(type, index);
}

std::optional<double> Sensors::GetDefaultThresholdLow(std::int32_t type, std::int32_t index) const {
    if (!OneOf(type, {SENSOR_TYPE_FAN, SENSOR_TYPE_VOLT})) {
        return std::nullopt;
    }
    return api_.GetDefaultThresholdLow(type, index);
}

std::optional<double> Sensors::GetDefaultThresholdHigh(std::int32_t type,
                                                       std::int32_t index) const {
    if (!OneOf(type, {SENSOR_TYPE_TEMP, SENSOR_TYPE_VOLT})) {
        return std::nullopt;
    }
    return api_.GetDefaultThresholdHigh(type, index);
}

std::int32_t Sensors::QueueFanRedetect() const {
    return api_.QueueFanRedetect();
}

std::optional<std::string> Sensors::GetSensorName(std::int32_t type, std::int32_t index) const {
    if (name_ == nullptr || !IsSensorType(type)) {
        return std::nullopt;
    }
    // Room for a long chip key (a device path) and a user's name; a name that does not fit
    // comes back as an error, never cut.
    std::array<char, 1024> chip{};
    std::array<char, 256> label{};
    // Zero is success for this call, the reverse of the threshold setters. The chip key must have
    // a buffer but is not used afterwards.
    if (name_(type, index, chip.data(), static_cast<std::int32_t>(chip.size()), label.data(),
              static_cast<std::int32_t>(label.size())) != 0) {
        return std::nullopt;
    }
    // Forces an end to the text before it is read as a C string, so at most 255 characters are
    // taken even if the buffer was filled completely.
    label.back() = '\0';
    std::string name(label.data());
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

} // namespace qmon::cooling
