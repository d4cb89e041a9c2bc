// Senvio on the host board: the machine's hwmon readings as the sensor library's four
// types. Values are the sampler's last pass; a reading without value is NaN.

#include "components/senvio.h"

#include "components/component_status.h"
#include "components/reading_kinds.h"
#include "host/components/host_board.h"

#include <cstring>
#include <limits>

namespace {

using qmon::host::HostBoard;
using qmon::host::LiveReadings;
using qmon::host::RunHostCall;
using qmon::host::SensorEntry;

// NaN compares unequal even to itself, so a caller has to test for it with isnan and not with ==.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

double OrNoValue(const std::optional<double>& v) {
    return v ? *v : kNoValue;
}

// The value an entry shows: its reading's, or for a fan output the speed of its fan.
std::optional<double> EntryValue(const LiveReadings& r, const SensorEntry& e) {
    // An entry may have no value reading at all; the test keeps the empty optional from being
    // dereferenced.
    return e.value ? r.Value(*e.value) : std::nullopt;
}

// Looks the entry up and runs the body only when it exists, so bodies can use it without a check.
// An unknown type or index, a thrown exception and a reading without value all come out as the
// same NaN.
template <typename F> double WithEntry(const char* call, int32_t type, int32_t index, F&& body) {
    return RunHostCall<double>(call, kNoValue, [&](HostBoard& board) {
        const SensorEntry* e = board.Readings().Table().Find(type, index);
        return e == nullptr ? kNoValue : body(board.Readings(), *e);
    });
}

// A threshold of the entry's value reading, as the chip holds it.
double Threshold(const char* call, int32_t type, int32_t index, int32_t* last_update, bool high) {
    // Written before the lookup, so the caller's variable is set even when the sensor does not
    // exist. A null pointer means the caller does not want it.
    if (last_update != nullptr) {
        *last_update = 0;
    }
    return WithEntry(call, type, index, [&](const LiveReadings& r, const SensorEntry& e) {
        if (!e.value) {
            return kNoValue;
        }
        return OrNoValue(high ? r.High(*e.value) : r.Low(*e.value));
    });
}

bool CopyName(const std::string& text, char* buffer, int32_t size) {
    // The extra byte is the terminator: a name of 4 characters needs a size of at least 5. The
    // cast relies on a size that is not negative, which GetSensorName checks beforehand.
    if (text.size() + 1 > static_cast<std::size_t>(size)) {
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

QMON_HOST_ATTACH

int32_t GetSensorCount(int32_t type) {
    // A failure also answers 0, so a caller cannot tell it from a type without sensors.
    return RunHostCall<int32_t>("GetSensorCount", 0, [&](HostBoard& board) {
        return static_cast<int32_t>(board.Readings().Table().Entries(type).size());
    });
}

int32_t IdentifySensor(int32_t type, int32_t index) {
    return RunHostCall<int32_t>("IdentifySensor", -1, [&](HostBoard& board) {
        const SensorEntry* e = board.Readings().Table().Find(type, index);
        return e == nullptr ? -1 : e->id;
    });
}

double GetSensorCurrentValue(int32_t type, int32_t index) {
    return WithEntry(
        "GetSensorCurrentValue", type, index,
        [](const LiveReadings& r, const SensorEntry& e) { return OrNoValue(EntryValue(r, e)); });
}

int32_t QueueFanRedetect(void) {
    return QMON_STATUS_NOT_SUPPORTED;
}

int32_t GetSensorState(int32_t type, int32_t index) {
    // Answers -1 when there is no such sensor or the call failed, and 0 when the sensor exists but
    // has no value to judge. Otherwise the kind's rules compare the value with the chip's limits,
    // either of which may be absent. The kind is dereferenced unchecked, relying on Find having
    // returned an entry for this type.
    return RunHostCall<int32_t>("GetSensorState", -1, [&](HostBoard& board) -> int32_t {
        const LiveReadings& r = board.Readings();
        const SensorEntry* e = r.Table().Find(type, index);
        if (e == nullptr) {
            return -1;
        }
        const auto value = EntryValue(r, *e);
        if (!value || !e->value) {
            return 0;
        }
        // By the kind's rules: a stopped fan is no alarm, many boards stop fans on purpose.
        return qmon::components::AlarmState(*qmon::components::KindOfType(type), *value,
                                            r.High(*e->value), r.Low(*e->value));
    });
}

double GetSensorThresholdHigh(int32_t type, int32_t index, int32_t* last_update) {
    return Threshold("GetSensorThresholdHigh", type, index, last_update, true);
}

double GetSensorThresholdLow(int32_t type, int32_t index, int32_t* last_update) {
    return Threshold("GetSensorThresholdLow", type, index, last_update, false);
}

double GetSensorNominalValue(int32_t type, int32_t index, int32_t* last_update) {
    // The chips know no nominal value.
    (void)type;
    (void)index;
    // Set to 0 as in the threshold calls, so the caller's variable does not stay uninitialised.
    if (last_update != nullptr) {
        *last_update = 0;
    }
    return kNoValue;
}

// The chip's limits stay as the firmware set them: the host board writes no thresholds.
int32_t SetSensorThresholdHigh(int32_t, int32_t, double, int32_t) {
    return 0;
}
// The value is dropped, so a caller that reads the threshold back still gets the chip's own limit.
int32_t SetSensorThresholdLow(int32_t, int32_t, double, int32_t) {
    return 0;
}
int32_t SetSensorNominalValue(int32_t, int32_t, double, int32_t) {
    return 0;
}

int32_t ThresholdChanged(int32_t, int32_t, int32_t) {
    return 0;
}

// The default is the limit the chip holds now, the same number GetSensorThresholdLow gives; no
// update flag is asked for, hence the null pointer.
double GetDefaultThresholdLow(int32_t type, int32_t index) {
    return Threshold("GetDefaultThresholdLow", type, index, nullptr, false);
}

double GetDefaultThresholdHigh(int32_t type, int32_t index) {
    return Threshold("GetDefaultThresholdHigh", type, index, nullptr, true);
}

int32_t SensorSupported(void) {
    return RunHostCall<int32_t>("SensorSupported", 0, [](HostBoard& board) {
        // Looks at the readings of the whole table, so the answer can be 1 while GetSensorCount is
        // 0 for a particular type.
        return board.Readings().Table().readings.empty() ? 0 : 1;
    });
}

int32_t GetPollingInterval(void) {
    return RunHostCall<int32_t>("GetPollingInterval", 0, [](HostBoard& board) {
        // The cast loses nothing for intervals set through SetPollingInterval, which stops at
        // 3600000 ms.
        return static_cast<int32_t>(board.PollingInterval().count());
    });
}

int32_t SetPollingInterval(int32_t interval) {
    return RunHostCall<int32_t>(
        "SetPollingInterval", QMON_STATUS_NOT_SUPPORTED, [&](HostBoard& board) -> int32_t {
            const std::chrono::milliseconds ms(interval);
            // Both ends are allowed: 100 is accepted, while 99 answers 2 and leaves the interval
            // unchanged. The interval belongs to the board, so it applies to all its sensors at
            // once.
            if (ms < HostBoard::kMinInterval || ms > HostBoard::kMaxInterval) {
                return 2;
            }
            board.SetPollingInterval(ms);
            return 0;
        });
}

int32_t GetSensorName(int32_t type, int32_t index, char* chip, int32_t chip_size, char* label,
                      int32_t label_size) {
    // The sizes must be at least 1 before the buffers are cleared below, as each clearing writes
    // one byte.
    if (chip == nullptr || label == nullptr || chip_size < 1 || label_size < 1) {
        return SENVIO_NAME_BAD_ARGUMENT;
    }
    // Cleared before the lookup, so both buffers hold valid empty strings if the sensor is unknown
    // or the call fails with an exception.
    chip[0] = '\0';
    label[0] = '\0';
    return RunHostCall<int32_t>("GetSensorName", SENVIO_NAME_NO_SENSOR,
                                [&](HostBoard& board) -> int32_t {
                                    const auto& table = board.Readings().Table();
                                    const SensorEntry* e = table.Find(type, index);
                                    if (e == nullptr) {
                                        return SENVIO_NAME_NO_SENSOR;
                                    }
                                    // Uses the entry's own reading, not its value reading, so a
                                    // sensor that has no value to show can still be named.
                                    const auto& reading = table.readings[e->reading];
                                    if (!CopyName(reading.chip_key, chip, chip_size) ||
                                        !CopyName(table.EntryLabel(*e), label, label_size)) {
                                        // The chip name may already have been copied when the
                                        // label turns out too long. Clearing both keeps the caller
                                        // from seeing half an answer.
                                        chip[0] = '\0';
                                        label[0] = '\0';
                                        return SENVIO_NAME_TOO_SMALL;
                                    }
                                    return 0;
                                });
}
