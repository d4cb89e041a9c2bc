/*
 * Joins the fan controller library and the sensor library into one model of the board's fans,
 * temperature zones and plain readings. Load opens and binds the libraries, and the constructor
 * then creates the sensor objects, sets the locks and, on a writable controller, takes a snapshot
 * that CancelChanges can write back. owned_ keeps the sensor objects alive; the lists and maps
 * only point into it. ThermalGuard returns manual fans to automatic when their zone is hot or
 * unreadable. To save, PrepareSave reads the controller's settings as one byte sequence and
 * SaveAndReboot stores it as a firmware variable.
 */
#include "cooling/cooling.h"

#include "components/component_status.h"
#include "components/dll_loader.h"
#include "components/dunvarra_type_defs.h"
#include "components/reading_kinds.h"
#include "cooling/cooling_constants.h"
#include "cooling/user_texts.h"
#include "engine/engine_constants.h"
#include "engine/firmware_variables.h"
#include "platform/error.h"
#include "platform/message_catalog.h"
#include "platform/user_error.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <variant>

namespace qmon::cooling {
namespace {

// Run first in the constructor, so that no call goes through a table with a gap in it.
void RequireAllCalls(const components::VornixApi& api) {
    if (!api.Complete()) {
        throw Error(error_kind::kInternal, "The fan controller's call table is incomplete");
    }
}

// A registry value read as a number: a DWORD, or a string holding a finite decimal number.
std::optional<Number> RegistryNumber(const platform::RegValue& value) {
    if (const auto* dword = std::get_if<std::uint32_t>(&value)) {
        // Each 32-bit value fits a double exactly.
        return Number(static_cast<double>(*dword));
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Only spaces and tabs are trimmed: for " 70.5 " begin is 1 and end is 4, so the four
        // characters "70.5" are parsed.
        const std::size_t begin = text->find_first_not_of(" \t");
        const std::size_t end = text->find_last_not_of(" \t");
        // The text is empty or blank.
        if (begin == std::string::npos) {
            return std::nullopt;
        }
        const std::string trimmed = text->substr(begin, end - begin + 1);
        char* stop = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would otherwise refuse a good number.
        errno = 0;
        const double parsed = std::strtod(trimmed.c_str(), &stop);
        // The parse must use up the whole text: "70C" stops at the C and is refused. The finite
        // check is needed because strtod also accepts "inf" and "nan".
        if (stop != trimmed.c_str() + trimmed.size() || errno == ERANGE || !std::isfinite(parsed)) {
            return std::nullopt;
        }
        return Number(parsed);
    }
    return std::nullopt;
}

// Builds a snapshot key, such as "T-Low" and 5 giving "T-Low5". SaveSnapshot and CancelChanges
// must use the same prefixes, or a setting is silently not restored.
std::string Key(const char* name, std::int32_t sensor_id) {
    return name + std::to_string(sensor_id);
}

// How many sensors of `type` the library reports. A count no board has is a failed call,
// not a number of sensors: it would make sensors up.
std::int32_t CountSensors(const Sensors& sensors, std::int32_t type, const char* what) {
    const std::int32_t count = Accepted(sensors.GetSensorCount(type));
    // Zero passes, since a board may have no sensor of a kind; the constructor's loop then creates
    // none.
    if (count < 0 || count > kMaxSensorsOfAType) {
        throw UserError(error_kind::kInternal,
                        std::string("The sensor library could not count the ") + what +
                            " sensors (answer " + std::to_string(count) + ")",
                        _("The board's sensors could not be identified."));
    }
    return count;
}

// Sensors of one kind that all answer one identifier were not identified: the library gave
// every one the same failure status.
template <typename T> void RequireIdentified(const std::vector<T*>& sensors, const char* what) {
    // A single sensor trivially agrees with itself, so the comparison says something only from two
    // sensors on.
    if (sensors.size() < 2) {
        return;
    }
    const std::int32_t first = sensors.front()->SensorID;
    // One differing identifier is enough to pass: 7, 7, 8 is accepted, while 7, 7, 7 is refused.
    if (std::all_of(sensors.begin(), sensors.end(),
                    [first](const T* sensor) { return sensor->SensorID == first; })) {
        throw UserError(error_kind::kInternal,
                        std::string("The sensor library could not identify the ") + what +
                            " sensors (every one answered " + std::to_string(first) + ")",
                        _("The board's sensors could not be identified."));
    }
}

// Shared by MinOffIfOffered and GetMinOff, so that the user reads the same words whichever of them
// fails.
std::string MinOffReadFailure() {
    return _("The fan controller could not report whether the chassis fans turn off below Low "
             "Temp.");
}

} // namespace

Cooling::Cooling(CoolingHost& host, const components::VornixApi& vornix, Sensors sensors,
                 platform::Registry& registry, platform::DynamicLibrary vornix_library)
    : host_(host), registry_(registry), vornix_library_(std::move(vornix_library)), vornix_(vornix),
      sensors_(std::move(sensors)) {
    RequireAllCalls(vornix_);

    const std::int32_t temps = CountSensors(sensors_, Sensors::SENSOR_TYPE_TEMP, "temperature");
    for (std::int32_t index = 0; index < temps; ++index) {
        auto temp = std::make_unique<Temp>(host_, index, sensors_, vornix_);
        temp_list_.push_back(temp.get());
        // If two sensors answer the same identifier, the later one takes the map entry, while the
        // list still holds both.
        temp_dict_[temp->SensorID] = temp.get();
        // Moved last, because temp is null afterwards. The move hands over ownership without
        // moving the object, so the pointers stored above stay valid.
        owned_.push_back(std::move(temp));
    }
    RequireIdentified(temp_list_, "temperature");
    const std::int32_t fans = CountSensors(sensors_, Sensors::SENSOR_TYPE_VFAN, "fan");
    for (std::int32_t index = 0; index < fans; ++index) {
        auto fan = std::make_unique<Fan>(host_, index, sensors_, vornix_);
        fan_list_.push_back(fan.get());
        fan_dict_[fan->SensorID] = fan.get();
        owned_.push_back(std::move(fan));
    }
    RequireIdentified(fan_list_, "fan");
    // Every other kind is only read: the fan speeds through the fans, the rest as they are.
    for (const components::ReadingKindInfo& kind : components::kReadingKinds) {
        if (kind.type == Sensors::SENSOR_TYPE_TEMP || kind.type == Sensors::SENSOR_TYPE_VFAN ||
            kind.type == Sensors::SENSOR_TYPE_FAN) {
            continue;
        }
        // kind.name is a string_view, which need not end in a zero, while CountSensors takes a C
        // string.
        const std::string what(kind.name);
        const std::int32_t count = CountSensors(sensors_, kind.type, what.c_str());
        // The entry is created even when the count is 0, so such a kind has an empty list.
        auto& list = reading_lists_[kind.type];
        for (std::int32_t index = 0; index < count; ++index) {
            auto sensor = std::make_unique<ReadingSensor>(kind.type, index, sensors_, vornix_);
            list.push_back(sensor.get());
            owned_.push_back(std::move(sensor));
        }
    }

    coolingModel = CPU_AND_SYSTEM_FAN_MODE;
    SetSensorLockFlags();
    // Lowered after the lock pass, which may write zone associations, so that the object starts
    // with its own flag clear.
    IsDirtyFlag.store(false);
    // Fans the controller keeps locked cannot be changed, so there is nothing to roll back
    // to (and such a controller need not report the settings a snapshot reads).
    if (GetStraynLockFlag() == 0) {
        // Comes after the lock pass, so the snapshot records the fans as that pass left them.
        SaveSnapshot();
    }
}

std::shared_ptr<Cooling> Cooling::Load(CoolingHost& host, const components::DllLoader& loader,
                                       platform::Registry& registry) {
    platform::DynamicLibrary library = loader.LoadVornixDLL();
    // The loader reports a failed load as a null handle, which has to be caught before binding.
    if (library.IsNull()) {
        throw Error(error_kind::kDllLoad, "Vornix Module not loaded");
    }
    const components::VornixApi vornix = components::VornixApi::Bind(library);
    Sensors sensors = Sensors::Load(loader);
    // The library handle goes into the object together with the calls bound from it, since the
    // function pointers may be used only while the library stays loaded.
    return std::make_shared<Cooling>(host, vornix, std::move(sensors), registry,
                                     std::move(library));
}

// The other overload stores only a reference to the host, which the caller must keep alive. This
// one also stores the shared pointer, so the host lives at least as long as the Cooling object
// holds it; during construction the parameter keeps it alive.
std::shared_ptr<Cooling> Cooling::Load(std::shared_ptr<CoolingHost> host,
                                       const components::DllLoader& loader,
                                       platform::Registry& registry) {
    std::shared_ptr<Cooling> cooling = Load(*host, loader, registry);
    cooling->host_owner_ = std::move(host);
    return cooling;
}

// The pointer still belongs to this object; null means that no temperature sensor answered that
// identifier.
Temp* Cooling::FindTemp(std::int32_t sensor_id) const {
    const auto it = temp_dict_.find(sensor_id);
    return it == temp_dict_.end() ? nullptr : it->second;
}

const std::vector<ReadingSensor*>& Cooling::ReadingList(std::int32_t type) const {
    // Static because a reference is returned, and it must outlive the call. Temperature and fan
    // types end here too, since the constructor keeps those sensors in their own lists.
    static const std::vector<ReadingSensor*> none;
    const auto it = reading_lists_.find(type);
    return it == reading_lists_.end() ? none : it->second;
}

Fan* Cooling::FindFan(std::int32_t sensor_id) const {
    const auto it = fan_dict_.find(sensor_id);
    return it == fan_dict_.end() ? nullptr : it->second;
}

// A system fan is each fan whose identifier is not SENSOR_VFAN1. The vector is built anew on each
// call, in the order of fan_list_.
std::vector<Fan*> Cooling::SystemFans() const {
    std::vector<Fan*> fans;
    std::copy_if(fan_list_.begin(), fan_list_.end(), std::back_inserter(fans),
                 [](const Fan* fan) { return fan->SensorID != SENSOR_VFAN1; });
    return fans;
}

// The mask is either the single zone 3 bit or 0, so at present the host can lock only what
// LockMaskBit maps to that bit.
int Cooling::GetFanControlMask() const {
    return host_.ZoneBLocked() ? MASK_SENSOR_TEMP_ZONE_3 : 0;
}

void Cooling::SetSensorLockFlags() {
    const int mask = GetFanControlMask();
    // A controller that reports its fans locked permits no write: the fans keep the zones
    // they run on.
    const bool writable = GetStraynLockFlag() == 0;
    for (Fan* fan : fan_list_) {
        const int bit = LockMaskBit(fan->SensorID);
        // The test for 0 matters: a fan without a bit would otherwise pass (mask & 0) == 0 and
        // count as locked. The flag is stored before the writable test, so it is set on a
        // read-only controller too.
        fan->Locked.store(bit != 0 && (mask & bit) == bit);
        if (!writable) {
            continue;
        }
        // A locked fan is put on the always-on zone and an unlocked processor fan on the processor
        // zone; other unlocked fans keep the association they have.
        if (fan->Locked.load()) {
            fan->SetZoneAssociation(VORNIX_ZONE_ASSOCIATION_ALWAYS_ON);
        } else if (fan->SensorID == SENSOR_VFAN1) {
            fan->SetZoneAssociation(VORNIX_ZONE_ASSOCIATION_CPU);
        }
    }
    for (Temp* temp : temp_list_) {
        const std::int32_t id = temp->SensorID;
        // Only these three zones get a lock flag here; other temperature sensors keep theirs as it
        // was.
        if (id == SENSOR_TEMP_CPU || id == SENSOR_TEMP_ZONE_2 || id == SENSOR_TEMP_ZONE_3) {
            const int bit = LockMaskBit(id);
            // Zone limits drive fans: with the fans locked a zone is its temperature only.
            temp->Locked.store((mask & bit) == bit || !writable);
        }
    }
}

void Cooling::SaveSnapshot() {
    // Filled locally and moved into place at the end, so that an exception half-way leaves the
    // previous snapshot whole.
    std::map<std::string, Number> snapshot;
    // When the board does not offer the choice, the key is left out, and CancelChanges skips it
    // for that reason. The same holds for the limits below.
    if (const std::optional<bool> min_off = MinOffIfOffered()) {
        snapshot["MinOff"] = *min_off ? 1 : 0;
    }
    for (const Fan* fan : fan_list_) {
        // Without a VornixID the fan is no output of the controller, so it has no duty or mode to
        // restore.
        if (!fan->VornixID) {
            continue;
        }
        snapshot[Key("CurrPwm", fan->SensorID)] = fan->GetCurrentPwmDutyPercent();
        snapshot[Key("ManualMode", fan->SensorID)] = fan->GetManualMode();
    }
    const bool offset_cpu = host_.CpuTempIsOffset();
    for (const Temp* temp : temp_list_) {
        if (!temp->VornixID) {
            continue;
        }
        const int kind =
            offset_cpu && temp->SensorID == SENSOR_TEMP_CPU ? TEMP_TYPE_OFFSET : TEMP_TYPE_ABSOLUTE;
        // Read in Celsius whatever the display unit, so that nothing is lost to a round trip
        // through Fahrenheit whole degrees.
        const std::int32_t zone = *temp->VornixID;
        const std::string what = "read the limits of " + temp->Name;
        // These two only receive the probe's answer and are then dropped: the raw call tells
        // whether the board offers the limit, and the Temp method gives the value to store.
        std::int32_t limit = 0;
        double range = 0;
        if (Offered(vornix_.GetAbsoluteLimit(zone, &limit), what)) {
            snapshot[Key("T-AllOn", temp->SensorID)] = temp->AllOnIn(kind, true);
        }
        if (Offered(vornix_.GetTempLimit(zone, &limit), what)) {
            snapshot[Key("T-Low", temp->SensorID)] = temp->LowIn(kind, true);
        }
        if (Offered(vornix_.GetZoneRange(zone, &range), what)) {
            // Empty when the controller's range has no entry in the table; there is then no value
            // that could be written back.
            if (const auto in_table = temp->RangeIn(true)) {
                snapshot[Key("T-Range", temp->SensorID)] = *in_table;
            }
        }
    }
    snapshot_ = std::move(snapshot);
}

// Writes the snapshot back through the ordinary setters: the minimum-speed choice first, then the
// fans, then the zone limits. Each setting without a key is left alone, so an empty snapshot
// writes nothing.
void Cooling::CancelChanges() {
    const auto find = [this](const std::string& key) -> std::optional<Number> {
        const auto it = snapshot_.find(key);
        if (it == snapshot_.end()) {
            return std::nullopt;
        }
        return it->second;
    };
    if (const auto min_off = find("MinOff")) {
        SetMinOff(*min_off);
    }
    for (Fan* fan : fan_list_) {
        const auto mode = find(Key("ManualMode", fan->SensorID));
        if (!mode) {
            continue;
        }
        const auto duty = find(Key("CurrPwm", fan->SensorID));
        // Needs both the manual mode and its duty. An automatic fan, or a manual one without a
        // recorded duty, gets only its mode back.
        if (mode->AsInteger() != 0 && duty) {
            // The duty goes in before the switch, so the fan never runs at another one.
            fan->SetManualModeAtDuty(*duty);
        } else {
            fan->SetManualMode(*mode);
        }
    }
    // The kind is chosen by the same rule as in SaveSnapshot, and the values are again read in
    // Celsius; otherwise the comparisons below would set unlike numbers against each other.
    const bool offset_cpu = host_.CpuTempIsOffset();
    for (Temp* temp : temp_list_) {
        const int kind =
            offset_cpu && temp->SensorID == SENSOR_TEMP_CPU ? TEMP_TYPE_OFFSET : TEMP_TYPE_ABSOLUTE;
        // A limit that still holds its snapshot value is not written: a board whose limits
        // cannot be set (the host board's come from its chips) is never asked to.
        if (const auto all_on = find(Key("T-AllOn", temp->SensorID));
            all_on && temp->AllOnIn(kind, true) != *all_on) {
            temp->SetAllOnIn(*all_on, kind, true);
        }
        if (const auto low = find(Key("T-Low", temp->SensorID));
            low && temp->LowIn(kind, true) != *low) {
            temp->SetLowIn(*low, kind, true);
        }
        if (const auto range = find(Key("T-Range", temp->SensorID));
            range && temp->RangeIn(true) != *range) {
            temp->SetRangeIn(*range, true);
        }
    }
}

// Sets the display unit of each temperature sensor, non-zero meaning Celsius. The registry is not
// touched; UpdateCelsiusFlagInRegistry does that separately.
void Cooling::SetCelsiusFlag(Number flag) {
    if (!flag.IsInteger()) {
        throw Error(kIntRequired);
    }
    const bool celsius = flag.AsInteger() != 0;
    for (Temp* temp : temp_list_) {
        temp->bCelsius.store(celsius);
    }
}

bool Cooling::GetCelsiusFlag() const {
    // The first sensor speaks for all, because SetCelsiusFlag gives them the same flag. Without
    // temperature sensors the answer is Celsius.
    return temp_list_.empty() ? true : temp_list_.front()->bCelsius.load();
}

std::uint32_t Cooling::GetCelsiusFlagFromRegistry() const {
    try {
        // Opening the key first lets a key that cannot be opened be reported apart from a value
        // that cannot be read.
        registry_.OpenKey(platform::kAppKey);
    } catch (const Error&) {
        throw Error("An error occurred while reading Cooling defaults from the registry");
    }
    try {
        return registry_.GetDword(platform::kAppKey, kCelsiusFlagValue);
    } catch (const Error&) {
        throw Error("An error occurred while reading Celsius Flag from registry");
    }
}

void Cooling::UpdateCelsiusFlagInRegistry(std::uint32_t value) {
    try {
        // The key is created before the value is written under it; a failure of either step gives
        // the same error.
        registry_.CreateKey(platform::kAppKey);
        registry_.SetValue(platform::kAppKey, kCelsiusFlagValue, value);
    } catch (const Error&) {
        throw Error("An error occurred while writing Ceslius flag in Cooling defaults to registry");
    }
}

double Cooling::VornixVersion() const {
    // Widening a float exposes its binary error: 1.1f becomes about 1.100000024 as a double, and
    // rounding to four places gives 1.1 again.
    return RoundHalfAwayFromZero(static_cast<double>(vornix_.fnVornixVersion()), 4);
}

// Callers here treat 0 alone as writable; any other value means that the fans are locked.
std::int32_t Cooling::GetStraynLockFlag() const {
    std::int32_t flag = 0;
    RequireSuccess(vornix_.GetLock(&flag), "report its lock");
    return flag;
}

int Cooling::GetStrayn6Type() {
    std::int32_t high_frequency_pwm = 0;
    std::int32_t chip_type = 0;
    std::int32_t enabled = 0;
    // The call fills three values at once, so all three need a place although only the chip type
    // is returned.
    RequireSuccess(vornix_.GetStrayn6Attributes(&high_frequency_pwm, &chip_type, &enabled),
                   "report the monitor chip's type");
    return chip_type;
}

void Cooling::SetFanRedetect() {
    const std::int32_t status = sensors_.QueueFanRedetect();
    if (status != 0) {
        throw UserError(error_kind::kInternal,
                        "The sensor library could not queue the fan redetection (status " +
                            std::to_string(status) + ")",
                        _("The fans could not be set to be redetected; nothing will change at "
                          "the next restart.") +
                            "\n\n" +
                            _("Please try again; if it keeps failing, restart the computer and "
                              "try once more."));
    }
}

std::int32_t Cooling::GetPollingInterval() const {
    return sensors_.GetPollingInterval();
}

void Cooling::SetPollingInterval(Number interval) {
    if (!interval.IsInteger()) {
        throw Error(kIntRequired);
    }
    sensors_.SetPollingInterval(interval);
}

// Counts over the whole fan list, the processor fan and locked fans included.
int Cooling::GetManualFanCount() const {
    return static_cast<int>(std::count_if(fan_list_.begin(), fan_list_.end(), [](const Fan* fan) {
        return fan->GetManualMode() != 0;
    }));
}

int Cooling::GetCpuFanMode() const {
    const Fan* fan = FindFan(SENSOR_VFAN1);
    // A board without a processor fan gives 0, the same answer as a fan that is not in manual
    // mode.
    return fan == nullptr ? 0 : fan->GetManualMode();
}

// The result is a sum, not a flag: two system fans that each report 1 give 2, so compare it with
// zero rather than with 1.
int Cooling::GetSystemFanMode() const {
    int sum = 0;
    for (const Fan* fan : SystemFans()) {
        sum += fan->GetManualMode();
    }
    return sum;
}

FanGroupMode Cooling::GetSystemFanGroupMode() const {
    bool manual = false;
    bool automatic = false;
    for (const Fan* fan : SystemFans()) {
        // Locked fans and fans without a controller output cannot be switched by the user, so they
        // do not make the group mixed. If no fan is left, the group counts as automatic.
        if (fan->Locked.load() || !fan->VornixID) {
            continue;
        }
        (fan->GetManualMode() != 0 ? manual : automatic) = true;
    }
    if (manual && automatic) {
        return FanGroupMode::Mixed;
    }
    return manual ? FanGroupMode::Manual : FanGroupMode::Automatic;
}

// Switches a group of fans and treats the two directions differently. Going to manual stops at the
// first failure and undoes the fans already switched; going to automatic tries each fan
// regardless, so that one refusal does not keep the rest in manual. Either way the first error is
// thrown at the end.
void Cooling::SwitchFans(const std::vector<Fan*>& fans, bool manual) {
    std::exception_ptr first_error;
    std::vector<Fan*> switched;
    for (Fan* fan : fans) {
        try {
            // Read before the switch, so that the undo touches only fans this call made manual; a
            // fan the user had already set by hand stays as it was.
            const bool was_manual = fan->GetManualMode() != 0;
            fan->SetManualMode(manual ? 1 : 0);
            if (!was_manual) {
                switched.push_back(fan);
            }
        } catch (const std::exception&) {
            if (!first_error) {
                first_error = std::current_exception();
            }
            if (manual) {
                break;
            }
        }
    }
    if (first_error && manual) {
        // Automatic is the safe mode: what was switched by hand goes back to it.
        for (Fan* fan : switched) {
            try {
                fan->SetManualMode(0);
            } catch (const std::exception&) {
            }
        }
    }
    // Set before the rethrow, because some fans may have changed even when the switch as a whole
    // failed.
    MarkDirty();
    if (first_error) {
        std::rethrow_exception(first_error);
    }
}

void Cooling::SetManualModeAll(Number flag) {
    if (!flag.IsInteger()) {
        throw Error(kIntRequired);
    }
    SwitchFans(fan_list_, flag.AsInteger() != 0);
}

void Cooling::SetManualModeCpu(Number flag) {
    if (!flag.IsInteger()) {
        throw Error(kIntRequired);
    }
    std::vector<Fan*> fans;
    // On a board without a processor fan the list stays empty and no fan is switched.
    if (Fan* fan = FindFan(SENSOR_VFAN1)) {
        fans.push_back(fan);
    }
    SwitchFans(fans, flag.AsInteger() != 0);
}

void Cooling::SetManualModeSystem(Number flag) {
    if (!flag.IsInteger()) {
        throw Error(kIntRequired);
    }
    SwitchFans(SystemFans(), flag.AsInteger() != 0);
}

// Judges one zone by comparing its reading with its All Fans On limit. No exception from the reads
// escapes: it becomes Unreadable with its text in detail, so the guard can still act on it. For
// Safe without a controller zone, detail is left untouched.
Cooling::ZoneCondition Cooling::ConditionOf(const Temp& temp, std::string* detail) const {
    if (!temp.VornixID) {
        return ZoneCondition::Safe;
    }
    try {
        // An absent reading becomes NaN, so the finite check below handles it together with a NaN
        // or infinite one.
        const double reading = sensors_.GetSensorCurrentValue(temp.Type, temp.Index).value_or(NAN);
        if (!std::isfinite(reading)) {
            *detail = temp.Name + " reads " + std::to_string(reading);
            return ZoneCondition::Unreadable;
        }
        // When the host gives the processor temperature as an offset, the limit has to be asked
        // for in that form as well, or the two numbers are not comparable.
        const int kind = host_.CpuTempIsOffset() && temp.SensorID == SENSOR_TEMP_CPU
                             ? TEMP_TYPE_OFFSET
                             : TEMP_TYPE_ABSOLUTE;
        const double all_on = temp.GetTempAllOnCelsius(kind).AsDouble();
        *detail = temp.Name + " at " + std::to_string(reading) + ", All Fans On " +
                  std::to_string(all_on);
        // The limit itself already counts as hot: with a limit of 80, a reading of 80.0 is Hot and
        // 79.9 is Safe.
        return reading >= all_on ? ZoneCondition::Hot : ZoneCondition::Safe;
    } catch (const std::exception& error) {
        *detail = error.what();
        return ZoneCondition::Unreadable;
    }
}

// Checks the processor fan against its own zone and the system fans against zones 2 and 3. Returns
// one event per group handed back, so at most two, and an empty list when nothing had to be done.
std::vector<GuardEvent> Cooling::ThermalGuard() {
    std::vector<GuardEvent> events;
    const auto manual = [](const std::vector<Fan*>& fans) {
        // One manual fan is enough to have the group's zones checked; a group without one is
        // skipped and its sensors are not read.
        return std::any_of(fans.begin(), fans.end(), [](const Fan* fan) {
            return !fan->Locked.load() && fan->VornixID && fan->IsManualAsKnown();
        });
    };
    // The first zone of `zones` that is hot, else the first that cannot be read.
    struct Finding {
        const Temp* zone = nullptr;
        ZoneCondition condition = ZoneCondition::Safe;
        std::string detail;
    };
    const auto check = [this](std::initializer_list<std::int32_t> zones) {
        // A null zone in the result means that nothing was found, which is what the callers test.
        Finding unreadable;
        for (const std::int32_t id : zones) {
            const Temp* temp = FindTemp(id);
            // A zone the board does not have is passed over and does not count as unreadable.
            if (temp == nullptr) {
                continue;
            }
            std::string detail;
            const ZoneCondition condition = ConditionOf(*temp, &detail);
            if (condition == ZoneCondition::Hot) {
                return Finding{temp, condition, detail};
            }
            // The search goes on after an unreadable zone because a hot one outranks it: with zone
            // 2 unreadable and zone 3 hot, the finding is zone 3.
            if (condition == ZoneCondition::Unreadable && unreadable.zone == nullptr) {
                unreadable = Finding{temp, condition, detail};
            }
        }
        return unreadable;
    };
    const auto hand_back = [&](const std::vector<Fan*>& fans, const Finding& finding,
                               const char* hot_message, const char* unreadable_message) {
        // Comes before the event is recorded: if a fan refuses, SwitchFans throws after trying the
        // whole group, and no event claims that the group was handed back.
        SwitchFans(fans, false);
        const bool hot = finding.condition == ZoneCondition::Hot;
        events.push_back({hot ? hot_message : unreadable_message, finding.detail});
    };

    std::vector<Fan*> cpu;
    if (Fan* fan = FindFan(SENSOR_VFAN1)) {
        cpu.push_back(fan);
    }
    if (manual(cpu)) {
        if (const Finding finding = check({SENSOR_TEMP_CPU}); finding.zone != nullptr) {
            hand_back(cpu, finding, kGuardProcessorMessage, kGuardProcessorUnreadableMessage);
        }
    }
    const std::vector<Fan*> system = SystemFans();
    if (manual(system)) {
        if (const Finding finding = check({SENSOR_TEMP_ZONE_2, SENSOR_TEMP_ZONE_3});
            finding.zone != nullptr) {
            // Picks the message: zone 2 uses the zone A texts, and otherwise the finding is zone 3
            // with the zone B texts.
            const bool zone_a = finding.zone->SensorID == SENSOR_TEMP_ZONE_2;
            hand_back(system, finding, zone_a ? kGuardZoneAMessage : kGuardZoneBMessage,
                      zone_a ? kGuardZoneAUnreadableMessage : kGuardZoneBUnreadableMessage);
        }
    }
    return events;
}

// Gives false as soon as one system fan reports 0, so flags 1 and 0 give false; true needs each of
// them non-zero, or no system fan with a controller output. Empty means that the board does not
// offer the choice. The processor fan is not asked, because SetMinOff writes 1 for it whatever the
// flag.
std::optional<bool> Cooling::MinOffIfOffered() const {
    for (const Fan* fan : SystemFans()) {
        if (!fan->VornixID) {
            continue;
        }
        std::int32_t flag = 0;
        if (!Offered(vornix_.GetMinOff(*fan->VornixID, &flag),
                     "read the minimum-speed choice of " + fan->Name, MinOffReadFailure())) {
            return std::nullopt;
        }
        if (flag == 0) {
            return false;
        }
    }
    return true;
}

bool Cooling::GetMinOff() const {
    const std::optional<bool> flag = MinOffIfOffered();
    if (!flag) {
        // Passing the not-supported status raises the usual error with the usual text, so the
        // dereference below is reached only with a value.
        RequireSuccess(QMON_STATUS_NOT_SUPPORTED, "read the minimum-speed choice of the fans",
                       MinOffReadFailure());
    }
    return *flag;
}

// Works in two passes: the first reads the present choice of each controller output, the second
// writes. A failed read therefore ends the call before anything has changed.
void Cooling::SetMinOff(Number flag) {
    if (!flag.IsInteger()) {
        throw Error(kIntRequired);
    }
    const std::string refused =
        _("The chassis fans could not be switched between turning off and running at their "
          "minimum speed below Low Temp; the fans keep their previous setting.");
    // What each output holds before anything changes, so that a refusal part-way puts the
    // earlier ones back.
    struct Output {
        const Fan* fan;
        std::int32_t before;
        std::int32_t value;
    };
    std::vector<Output> outputs;
    for (const Fan* fan : fan_list_) {
        if (!fan->VornixID) {
            continue;
        }
        std::int32_t before = 0;
        RequireSuccess(vornix_.GetMinOff(*fan->VornixID, &before),
                       "read the minimum-speed choice of " + fan->Name, refused);
        // The processor fan never stops below the low limit.
        outputs.push_back({fan, before, fan->SensorID == SENSOR_VFAN1 ? 1 : ToInt32(flag)});
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Fan& fan = *outputs[i].fan;
        const std::int32_t status = vornix_.SetMinOff(*fan.VornixID, outputs[i].value);
        if (status == 0) {
            continue;
        }
        bool undone = true;
        // The test uses j before it is lowered, so the body starts at i - 1: a refusal at output 2
        // restores 1 and then 0, and a refusal at output 0 restores nothing.
        for (std::size_t j = i; j-- > 0;) {
            // The write stands to the left of &&, so the earlier outputs are still restored after
            // one of them fails.
            undone = vornix_.SetMinOff(*outputs[j].fan->VornixID, outputs[j].before) == 0 && undone;
        }
        if (!undone) {
            MarkDirty(); // the controller holds a mix: a save must carry it
        }
        // The status is non-zero here, so this throws and the remaining outputs are not written.
        RequireSuccess(status, "set the minimum-speed choice of " + fan.Name, refused);
    }
    MarkDirty();
}

// The host's value comes first, with 0 meaning that it has none; the registry is only the
// fallback. A key that cannot be opened is an error, while an unreadable value or one that is not
// a number gives an empty result.
std::optional<Number> Cooling::GetCpuMaxTemp() const {
    const std::int32_t t_control = host_.TControl();
    if (t_control != 0) {
        return Number(t_control);
    }
    try {
        registry_.OpenKey(platform::kSensorsKey);
    } catch (const Error&) {
        throw Error("An error occurred while reading from the registry");
    }
    try {
        return RegistryNumber(
            registry_.GetValue(platform::kSensorsKey, kDefaultRemoteThresholdValue));
    } catch (const Error&) {
        return std::nullopt;
    }
}

bool Cooling::IsDirty() const {
    if (IsDirtyFlag.load()) {
        return true;
    }
    const auto dirty = [](const Sensor* sensor) { return sensor->IsDirty(); };
    // The plain readings are not asked, since they have no settings to change.
    return std::any_of(fan_list_.begin(), fan_list_.end(), dirty) ||
           std::any_of(temp_list_.begin(), temp_list_.end(), dirty);
}

bool Cooling::IsDirty() {
    // The cast selects the const overload; without it this method would call itself without end.
    return static_cast<const Cooling&>(*this).IsDirty();
}

std::vector<std::uint8_t> Cooling::ReadSettingsSequence() const {
    std::int32_t size = 0;
    RequireSuccess(vornix_.GetBmiBufferSize(&size), "report the size of its settings sequence");
    // Checked before allocating, because a negative size would turn into a huge one when cast to
    // size_t.
    if (size <= 0 || size > kMaxSettingsSequenceSize) {
        throw Error(error_kind::kInternal, "The fan controller reported a settings sequence of " +
                                               std::to_string(size) + " bytes");
    }
    // GetStrayn6BmiSequence takes no size and fills as many bytes as GetBmiBufferSize reported, so
    // the buffer must have exactly that length.
    std::vector<std::uint8_t> sequence(static_cast<std::size_t>(size), 0);
    RequireSuccess(vornix_.GetStrayn6BmiSequence(sequence.data()), "give its settings sequence");
    return sequence;
}

// Reads the sequence ahead of the save, so that a controller failure shows up before
// SaveAndReboot. Call it after the last change, because SaveAndReboot stores these bytes as they
// were read. An older prepared sequence is dropped even when nothing is dirty.
void Cooling::PrepareSave() {
    pendingSequence_.reset();
    if (IsDirty()) {
        pendingSequence_ = ReadSettingsSequence();
    }
}

void Cooling::SaveAndReboot() {
    if (!IsDirty()) {
        return;
    }
    // Uses the prepared bytes if there are any, else reads them now, so PrepareSave is optional.
    const std::vector<std::uint8_t> sequence =
        pendingSequence_ ? std::move(*pendingSequence_) : ReadSettingsSequence();
    // Dropped before the write, so that another attempt after a failure reads the controller
    // afresh instead of using a moved-from vector.
    pendingSequence_.reset();
    // The non-volatile attribute keeps the variable across restarts, and the two access attributes
    // make it readable both during boot and at run time.
    const std::int32_t status = host_.SetVariable(
        engine::kBmiUserSequenceName.data(), engine::kBmiUserSequenceGuid.data(),
        QUILM_ATTR_NON_VOLATILE | QUILM_ATTR_BOOTSERVICE_ACCESS | QUILM_ATTR_RUNTIME_ACCESS,
        static_cast<std::uint32_t>(sequence.size()), sequence.data());
    if (status != 0) {
        throw Error(error_kind::kInternal,
                    "Not able to set Larkmoor BMI Data information to the Torvel DLL");
    }
}

} // namespace qmon::cooling
