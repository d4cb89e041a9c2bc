/*
 * Plays a sensor library and a fan controller for tests by filling call tables with plain
 * functions that read and change one shared board state. A test resets the board, adds sensors or
 * sets fields, hands out the tables, and then inspects the state or the call log. Each table
 * function takes the board's mutex for its whole body, so a worker thread sees a complete state.
 * Failures are mostly switched on through fields of the state, and unknown fans or zones are
 * ignored with a result of 0. FakeHost is separate: it records messages and variable writes in its
 * own members, outside that mutex.
 */
#include "tests/support/fake_fan_controller.h"

#include <algorithm>
#include <cstring>

namespace qmon::cooling::fakes {
namespace {

// Must run with the board's lock held, because it appends to the shared list. Turning log_calls
// off stops new entries but leaves earlier ones in place.
void Log(FakeBoardState& s, std::string call) {
    if (s.log_calls) {
        s.calls.push_back(std::move(call));
    }
}

// Formats the numbers as they appear in the log: {2, 0} becomes "(2,0)" and an empty list becomes
// "()". A length above 1 means that something already follows the opening bracket, so a comma is
// due.
std::string Args(std::initializer_list<long long> values) {
    std::string text = "(";
    for (const long long v : values) {
        if (text.size() > 1) {
            text += ",";
        }
        text += std::to_string(v);
    }
    return text + ")";
}

// Returns null for an unknown type and for a negative or too large index. It uses find rather than
// operator[], since a mere query would otherwise create an empty type and change what
// SensorSupported answers. The pointer leads into the vector, so it is good only under the lock
// and until the next AddSensor or Reset.
FakeSensor* Find(FakeBoardState& s, std::int32_t type, std::int32_t index) {
    const auto it = s.sensors.find(type);
    if (it == s.sensors.end() || index < 0 ||
        index >= static_cast<std::int32_t>(it->second.size())) {
        return nullptr;
    }
    return &it->second[static_cast<std::size_t>(index)];
}

// Maps fan numbers 0 to 2 to their outputs and gives null for others, which the callers treat as
// nothing to do.
FakeFanOutput* Fan(FakeBoardState& s, std::int32_t fan) {
    return fan >= 0 && fan < 3 ? &s.fans[static_cast<std::size_t>(fan)] : nullptr;
}

// Same rule as Fan, for the three zones.
FakeZone* Zone(FakeBoardState& s, std::int32_t zone) {
    return zone >= 0 && zone < 3 ? &s.zones[static_cast<std::size_t>(zone)] : nullptr;
}

// The mutex is not recursive, so the function passed in must not call another table function or
// FakeBoard::Calls, AddSensor or Reset; that would lock the same mutex twice.
template <typename F> auto Locked(F&& f) {
    return FakeBoard::With(std::forward<F>(f));
}

// --- sensor library
std::int32_t GetSensorCount(std::int32_t type) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "GetSensorCount" + Args({type}));
        const auto it = s.sensors.find(type);
        return it == s.sensors.end() ? 0 : static_cast<std::int32_t>(it->second.size());
    });
}
std::int32_t IdentifySensor(std::int32_t type, std::int32_t index) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "IdentifySensor" + Args({type, index}));
        const FakeSensor* sensor = Find(s, type, index);
        // An unknown sensor answers -1 here and in GetSensorState, but 0.0 in the calls that
        // return a double, where it looks the same as a real reading of zero.
        return sensor ? sensor->id : -1;
    });
}
double GetSensorCurrentValue(std::int32_t type, std::int32_t index) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "GetSensorCurrentValue" + Args({type, index}));
        const FakeSensor* sensor = Find(s, type, index);
        return sensor ? sensor->value : 0.0;
    });
}
std::int32_t GetSensorCurrentValues(std::int32_t type, double* values, std::int32_t size) {
    return Locked([&](FakeBoardState& s) -> std::int32_t {
        Log(s, "GetSensorCurrentValues" + Args({type, size}));
        // The call is logged before this check, so a test can still see that the bulk read was
        // tried. The buffer stays untouched on failure.
        if (s.read_all_fails) {
            return -1;
        }
        const auto it = s.sensors.find(type);
        const auto count =
            it == s.sensors.end() ? std::int32_t{0} : static_cast<std::int32_t>(it->second.size());
        // Copies no more than the caller has room for, yet the full count is returned. With three
        // sensors and a size of 2, two values are written and the answer is 3, so the result must
        // not be taken as the number of values filled in.
        for (std::int32_t i = 0; i < std::min(count, size); ++i) {
            values[i] = it->second[static_cast<std::size_t>(i)].value;
        }
        return count;
    });
}
std::int32_t QueueFanRedetect() {
    return Locked([&](FakeBoardState& s) {
        Log(s, "QueueFanRedetect()");
        return 0;
    });
}
std::int32_t GetSensorState(std::int32_t type, std::int32_t index) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "GetSensorState" + Args({type, index}));
        const FakeSensor* sensor = Find(s, type, index);
        return sensor ? sensor->state : -1;
    });
}
// The getters check that they get a fresh zero word and scribble on it.
template <double FakeSensor::*Field>
double GetThreshold(const char* name, std::int32_t type, std::int32_t index, std::int32_t* last) {
    return Locked([&](FakeBoardState& s) {
        // Logs the word as the caller passed it, before it is overwritten below. A high threshold
        // query for type 1, index 0 with a zeroed word gives "GetSensorThresholdHigh(1,0,0)"; a
        // null pointer shows up as -1.
        Log(s, std::string(name) + Args({type, index, last == nullptr ? -1 : *last}));
        if (last != nullptr) {
            *last = 4242;
        }
        const FakeSensor* sensor = Find(s, type, index);
        return sensor ? sensor->*Field : 0.0;
    });
}
double GetSensorThresholdHigh(std::int32_t type, std::int32_t index, std::int32_t* last) {
    return GetThreshold<&FakeSensor::threshold_high>("GetSensorThresholdHigh", type, index, last);
}
double GetSensorThresholdLow(std::int32_t type, std::int32_t index, std::int32_t* last) {
    return GetThreshold<&FakeSensor::threshold_low>("GetSensorThresholdLow", type, index, last);
}
double GetSensorNominalValue(std::int32_t type, std::int32_t index, std::int32_t* last) {
    return GetThreshold<&FakeSensor::nominal>("GetSensorNominalValue", type, index, last);
}
// The field to write is fixed at compile time, while the result is a member pointer that is read
// from the state on each call. Tests can therefore change the answer between two calls.
template <double FakeSensor::*Field>
std::int32_t SetThreshold(const char* name, std::int32_t type, std::int32_t index, double value,
                          std::int32_t commit, std::int32_t FakeBoardState::*result) {
    return Locked([&](FakeBoardState& s) {
        // std::to_string prints a double with six decimals, so a value of 55.5 appears in the log
        // as "55.500000". Expected strings in tests must use that form.
        Log(s, std::string(name) + "(" + std::to_string(type) + "," + std::to_string(index) + "," +
                   std::to_string(value) + "," + std::to_string(commit) + ")");
        if (FakeSensor* sensor = Find(s, type, index)) {
            sensor->*Field = value;
        }
        // The configured answer is returned whether or not the sensor exists, and the value above
        // is stored even if that answer is meant as a failure.
        return s.*result;
    });
}
std::int32_t SetSensorThresholdHigh(std::int32_t type, std::int32_t index, double value,
                                    std::int32_t commit) {
    return SetThreshold<&FakeSensor::threshold_high>("SetSensorThresholdHigh", type, index, value,
                                                     commit, &FakeBoardState::set_threshold_result);
}
std::int32_t SetSensorThresholdLow(std::int32_t type, std::int32_t index, double value,
                                   std::int32_t commit) {
    return SetThreshold<&FakeSensor::threshold_low>("SetSensorThresholdLow", type, index, value,
                                                    commit, &FakeBoardState::set_threshold_result);
}
std::int32_t SetSensorNominalValue(std::int32_t type, std::int32_t index, double value,
                                   std::int32_t commit) {
    return SetThreshold<&FakeSensor::nominal>("SetSensorNominalValue", type, index, value, commit,
                                              &FakeBoardState::set_nominal_result);
}
std::int32_t ThresholdChanged(std::int32_t type, std::int32_t index, std::int32_t last) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "ThresholdChanged" + Args({type, index, last}));
        // Comes straight from the state. Neither the stored thresholds nor the last argument
        // influence it, so a test that changes a threshold must set this result itself.
        return s.threshold_changed_result;
    });
}
double GetDefaultThresholdLow(std::int32_t type, std::int32_t index) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "GetDefaultThresholdLow" + Args({type, index}));
        // The same for every sensor, known or not, and different from the high default of 99.5, so
        // mixing up the two calls shows in a test.
        return 1.25;
    });
}
double GetDefaultThresholdHigh(std::int32_t type, std::int32_t index) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "GetDefaultThresholdHigh" + Args({type, index}));
        return 99.5;
    });
}
std::int32_t SensorSupported() {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SensorSupported()");
        // Depends on whether some type has been added at all; AddSensor creates the type, and
        // Reset brings the answer back to 0.
        return s.sensors.empty() ? 0 : 3;
    });
}
std::int32_t GetPollingInterval() {
    return Locked([&](FakeBoardState& s) {
        Log(s, "GetPollingInterval()");
        return s.polling_interval;
    });
}
std::int32_t SetPollingInterval(std::int32_t interval) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SetPollingInterval" + Args({interval}));
        s.polling_interval = interval;
        return 0;
    });
}

// --- fan controller
std::int32_t SetZoneAssociation(std::int32_t fan, std::int32_t association) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SetZoneAssociation" + Args({fan, association}));
        // An unknown fan number is still logged and answered with 0. The setters below follow the
        // same pattern, so the result does not tell whether anything was stored.
        if (FakeFanOutput* out = Fan(s, fan)) {
            out->association = association;
        }
        return 0;
    });
}
std::int32_t SetManualMode(std::int32_t fan, std::int32_t flag) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SetManualMode" + Args({fan, flag}));
        if (FakeFanOutput* out = Fan(s, fan)) {
            out->manual = flag;
        }
        return 0;
    });
}
std::int32_t GetManualMode(std::int32_t fan, std::int32_t* flag) {
    return Locked([&](FakeBoardState& s) {
        // For an unknown fan the caller's variable keeps its old value although the result is 0,
        // so callers should initialise it. This getter leaves no log entry, unlike
        // GetCurrentPwmDuty and GetMinOff.
        if (FakeFanOutput* out = Fan(s, fan)) {
            *flag = out->manual;
        }
        return 0;
    });
}
std::int32_t GetCurrentPwmDuty(std::int32_t fan, std::uint8_t* duty) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "GetCurrentPwmDuty" + Args({fan}));
        if (FakeFanOutput* out = Fan(s, fan)) {
            *duty = out->duty;
        }
        return 0;
    });
}
std::int32_t SetCurrentPwmDuty(std::int32_t fan, std::uint8_t duty) {
    return Locked([&](FakeBoardState& s) {
        // Args widens the byte to a long long, so a duty of 65 is logged as the number 65 and not
        // as a letter.
        Log(s, "SetCurrentPwmDuty" + Args({fan, duty}));
        if (FakeFanOutput* out = Fan(s, fan)) {
            out->duty = duty;
        }
        return 0;
    });
}
std::int32_t GetMinPWM(std::int32_t fan, std::uint32_t* value) {
    return Locked([&](FakeBoardState& s) {
        if (FakeFanOutput* out = Fan(s, fan)) {
            *value = out->min_pwm;
        }
        return 0;
    });
}
std::int32_t SetMinPWM(std::int32_t fan, std::int32_t value) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SetMinPWM" + Args({fan, value}));
        if (FakeFanOutput* out = Fan(s, fan)) {
            // The setter takes a signed value but the field is unsigned, so -1 would be read back
            // by GetMinPWM as 4294967295.
            out->min_pwm = static_cast<std::uint32_t>(value);
        }
        return 0;
    });
}
std::int32_t GetSmoothing(std::int32_t fan, double* value) {
    return Locked([&](FakeBoardState& s) {
        if (FakeFanOutput* out = Fan(s, fan)) {
            *value = out->smoothing;
        }
        return 0;
    });
}
std::int32_t SetSmoothing(std::int32_t fan, double value) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SetSmoothing(" + std::to_string(fan) + "," + std::to_string(value) + ")");
        if (FakeFanOutput* out = Fan(s, fan)) {
            out->smoothing = value;
        }
        return 0;
    });
}
std::int32_t GetMinOff(std::int32_t fan, std::int32_t* flag) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "GetMinOff" + Args({fan}));
        if (FakeFanOutput* out = Fan(s, fan)) {
            *flag = out->min_off;
        }
        return 0;
    });
}
std::int32_t SetMinOff(std::int32_t fan, std::int32_t flag) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SetMinOff" + Args({fan, flag}));
        if (FakeFanOutput* out = Fan(s, fan)) {
            out->min_off = flag;
        }
        return 0;
    });
}
std::int32_t GetTempLimit(std::int32_t zone, std::int32_t* limit) {
    return Locked([&](FakeBoardState& s) {
        // As with the fans, an unknown zone leaves the output variable alone and still answers 0.
        if (FakeZone* z = Zone(s, zone)) {
            *limit = z->limit;
        }
        return 0;
    });
}
std::int32_t SetTempLimit(std::int32_t zone, std::int32_t limit) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SetTempLimit" + Args({zone, limit}));
        if (FakeZone* z = Zone(s, zone)) {
            z->limit = limit;
        }
        return 0;
    });
}
std::int32_t GetAbsoluteLimit(std::int32_t zone, std::int32_t* limit) {
    return Locked([&](FakeBoardState& s) {
        if (FakeZone* z = Zone(s, zone)) {
            *limit = z->all_on;
        }
        return 0;
    });
}
std::int32_t SetAbsoluteLimit(std::int32_t zone, std::int32_t limit) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SetAbsoluteLimit" + Args({zone, limit}));
        if (FakeZone* z = Zone(s, zone)) {
            // The absolute limit lives in all_on, apart from the limit that SetTempLimit changes,
            // so the two can be set independently.
            z->all_on = limit;
        }
        return 0;
    });
}
std::int32_t GetZoneRange(std::int32_t zone, double* range) {
    return Locked([&](FakeBoardState& s) {
        if (FakeZone* z = Zone(s, zone)) {
            *range = z->range;
        }
        return 0;
    });
}
std::int32_t SetZoneRange(std::int32_t zone, double range) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "SetZoneRange(" + std::to_string(zone) + "," + std::to_string(range) + ")");
        // Recorded before the zone is looked up and before the freeze is checked, so the list
        // shows what was sent even when nothing was stored. It also fills up while log_calls is
        // off.
        s.ranges_sent.push_back(range);
        FakeZone* z = Zone(s, zone);
        // With range_frozen set, the call reports success but GetZoneRange goes on giving the old
        // range, which lets a test play a controller that ignores the request.
        if (z != nullptr && !s.range_frozen) {
            z->range = range;
        }
        return 0;
    });
}
std::int32_t GetStrayn6Attributes(std::int32_t* pwm, std::int32_t* chip, std::int32_t* enabled) {
    // Only the chip type can be varied by a test; the other two outputs are fixed at 1. All three
    // pointers are written without a check, so none may be null.
    return Locked([&](FakeBoardState& s) {
        *pwm = 1;
        *chip = s.chip_type;
        *enabled = 1;
        return 0;
    });
}
std::int32_t GetBmiBufferSize(std::int32_t* size) {
    return Locked([&](FakeBoardState& s) {
        // With reported_bmi_size at -2 a five-byte sequence reports 5. Any other setting is
        // reported as it stands, including 0 or -1, so the size can be made to disagree with the
        // data.
        Log(s, "GetBmiBufferSize()");
        *size = s.reported_bmi_size == -2 ? static_cast<std::int32_t>(s.bmi_sequence.size())
                                          : s.reported_bmi_size;
        return 0;
    });
}
std::int32_t GetStrayn6BmiSequence(std::uint8_t* buffer) {
    return Locked([&](FakeBoardState& s) {
        Log(s, "GetStrayn6BmiSequence()");
        // Copies the whole sequence whatever GetBmiBufferSize reported, so a test that sets a
        // smaller size must still provide a buffer for every byte.
        std::copy(s.bmi_sequence.begin(), s.bmi_sequence.end(), buffer);
        return 0;
    });
}
std::int32_t GetLock(std::int32_t* flag) {
    return Locked([&](FakeBoardState& s) {
        *flag = s.lock;
        return 0;
    });
}
float FnVornixVersion() {
    return Locked([&](FakeBoardState& s) { return s.version; });
}

} // namespace

std::mutex& FakeBoard::Mutex() {
    // A local static is built on first use, and C++ makes that thread-safe, so the mutex is ready
    // even for calls made during static initialisation.
    static std::mutex mutex;
    return mutex;
}

FakeBoardState& FakeBoard::State() {
    // Returns the bare state without locking; hold Mutex() while using it, or go through With.
    static FakeBoardState state;
    return state;
}

void FakeBoard::Reset() {
    std::lock_guard<std::mutex> lock(Mutex());
    // Assigning a fresh value restores every default and empties the sensors and logs. The call
    // tables hold only function pointers, so tables handed out earlier keep working on the new
    // state.
    State() = FakeBoardState{};
}

std::vector<std::string> FakeBoard::Calls() {
    // Returns a copy taken under the lock, so the test can walk through it while workers add
    // further calls.
    return With([](FakeBoardState& s) { return s.calls; });
}

void FakeBoard::ClearCalls() {
    With([](FakeBoardState& s) {
        // Empties just the two records; sensors, fan settings and configured results stay, so a
        // test can finish its setup and then log only the step it cares about.
        s.calls.clear();
        s.ranges_sent.clear();
    });
}

std::int32_t FakeBoard::AddSensor(std::int32_t type, std::int32_t id, double value) {
    return With([&](FakeBoardState& s) {
        // operator[] creates the type on its first sensor. Indexes follow the order of adding, so
        // the first sensor of a type gets 0 and the second 1; ids are not checked for duplicates.
        auto& list = s.sensors[type];
        FakeSensor sensor;
        sensor.id = id;
        sensor.value = value;
        list.push_back(sensor);
        return static_cast<std::int32_t>(list.size() - 1);
    });
}

GetSensorCurrentValuesFn FakeBoard::SenvioReadAll() {
    return GetSensorCurrentValues;
}

// Every table built here leads to the same board, so two components given separate tables still
// see each other's changes.
components::SenvioApi FakeBoard::Senvio() {
    components::SenvioApi api;
    api.GetSensorCount = GetSensorCount;
    api.IdentifySensor = IdentifySensor;
    api.GetSensorCurrentValue = GetSensorCurrentValue;
    api.QueueFanRedetect = QueueFanRedetect;
    api.GetSensorState = GetSensorState;
    api.GetSensorThresholdHigh = GetSensorThresholdHigh;
    api.GetSensorThresholdLow = GetSensorThresholdLow;
    api.GetSensorNominalValue = GetSensorNominalValue;
    api.SetSensorThresholdHigh = SetSensorThresholdHigh;
    api.SetSensorThresholdLow = SetSensorThresholdLow;
    api.SetSensorNominalValue = SetSensorNominalValue;
    api.ThresholdChanged = ThresholdChanged;
    api.GetDefaultThresholdLow = GetDefaultThresholdLow;
    api.GetDefaultThresholdHigh = GetDefaultThresholdHigh;
    api.SensorSupported = SensorSupported;
    api.GetPollingInterval = GetPollingInterval;
    api.SetPollingInterval = SetPollingInterval;
    return api;
}

components::VornixApi FakeBoard::Vornix() {
    components::VornixApi api;
    api.SetZoneAssociation = SetZoneAssociation;
    api.SetManualMode = SetManualMode;
    api.GetManualMode = GetManualMode;
    api.GetCurrentPwmDuty = GetCurrentPwmDuty;
    api.SetCurrentPwmDuty = SetCurrentPwmDuty;
    api.GetMinPWM = GetMinPWM;
    api.SetMinPWM = SetMinPWM;
    api.GetSmoothing = GetSmoothing;
    api.SetSmoothing = SetSmoothing;
    api.GetMinOff = GetMinOff;
    api.SetMinOff = SetMinOff;
    api.GetTempLimit = GetTempLimit;
    api.SetTempLimit = SetTempLimit;
    api.GetAbsoluteLimit = GetAbsoluteLimit;
    api.SetAbsoluteLimit = SetAbsoluteLimit;
    api.GetZoneRange = GetZoneRange;
    api.SetZoneRange = SetZoneRange;
    api.GetStrayn6Attributes = GetStrayn6Attributes;
    api.GetBmiBufferSize = GetBmiBufferSize;
    api.GetStrayn6BmiSequence = GetStrayn6BmiSequence;
    api.GetLock = GetLock;
    api.fnVornixVersion = FnVornixVersion;
    return api;
}

FakeHost::FakeHost() {
    // Only these two questions exist at the start. Any other UQI makes SetQuestionGUIValue answer
    // nullopt until a test adds it to the map.
    questions[engine::CPU_Fan_Control_UQI] = Question{};
    questions[engine::System_Fan_Control_UQI] = Question{};
}

std::optional<bool> FakeHost::SetQuestionGUIValue(engine::Uqi uqi, std::uint32_t value) {
    const auto it = questions.find(uqi);
    if (it == questions.end()) {
        return std::nullopt;
    }
    it->second.gui = value;
    // Tells whether the new choice differs from the stored one: with cmos at 0, setting 2 gives
    // true and setting 0 again gives false.
    return it->second.gui != it->second.cmos;
}

int FakeHost::MessageHandler(int message, int data, std::optional<int> /*value*/) {
    messages.emplace_back(message, data);
    return 0;
}

std::int32_t FakeHost::SetVariable(const std::uint16_t* name, const std::uint8_t* guid,
                                   std::uint32_t attributes, std::uint32_t size,
                                   const std::uint8_t* data) {
    VariableWrite write;
    // Relies on a terminating zero, the only thing that ends the loop. The zero is pushed before
    // the check, so "Setup" is kept as six units.
    for (const std::uint16_t* p = name;; ++p) {
        write.name.push_back(*p);
        if (*p == 0) {
            break;
        }
    }
    write.guid.assign(guid, guid + 16);
    write.attributes = attributes;
    write.size = size;
    write.data.assign(data, data + size);
    // The write is recorded before the status is returned, so a test that sets a failing status
    // can still examine what was attempted.
    writes.push_back(std::move(write));
    return set_variable_status;
}

} // namespace qmon::cooling::fakes
