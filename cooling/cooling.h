#pragma once
// The fan-control model: owns the fan-controller library, the sensor access and one object
// per sensor; decides which fans and zones the user may not control on this board; switches
// fan modes in groups; keeps the display unit, the minimum-speed choice and a snapshot of
// the settings; and on save writes the controller's settings sequence to firmware.
//
// Its operations run on the GUI thread; the sensor objects it owns are also read from the
// worker threads. The lists and maps are fixed at construction.

#include "components/component_apis.h"
#include "cooling/cooling_constants.h"
#include "cooling/cooling_host.h"
#include "cooling/fan.h"
#include "cooling/number.h"
#include "cooling/reading_sensor.h"
#include "cooling/sensors.h"
#include "cooling/temp.h"
#include "engine/models.h"
#include "platform/dynamic_library.h"
#include "platform/registry.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qmon::components {
class DllLoader;
}

namespace qmon::cooling {

// What the thermal guard tells the user (message catalog keys).
inline constexpr const char* kGuardProcessorMessage =
    "The processor fan was switched to automatic control: the processor zone reached its All "
    "Fans On temperature.";
inline constexpr const char* kGuardZoneAMessage =
    "The system fans were switched to automatic control: zone A reached its All Fans On "
    "temperature.";
inline constexpr const char* kGuardZoneBMessage =
    "The system fans were switched to automatic control: zone B reached its All Fans On "
    "temperature.";
inline constexpr const char* kGuardProcessorUnreadableMessage =
    "CPU FAN was switched to automatic control: the temperature of the CPU ZONE cannot be read, "
    "so the fan controller now keeps it safe. You can take the fan over again once the main "
    "window shows that temperature.";
inline constexpr const char* kGuardZoneAUnreadableMessage =
    "The system fans were switched to automatic control: the temperature of ZONE A cannot be "
    "read, so the fan controller now keeps them safe. You can take the fans over again once the "
    "main window shows that temperature.";
inline constexpr const char* kGuardZoneBUnreadableMessage =
    "The system fans were switched to automatic control: the temperature of ZONE B cannot be "
    "read, so the fan controller now keeps them safe. You can take the fans over again once the "
    "main window shows that temperature.";

// One switch of the thermal guard.
struct GuardEvent {
    const char* message; // catalog key of what the user is told
    std::string detail;  // the zone's reading and limit, or the failure: for the error log
};

// The mode of a group of fans.
enum class FanGroupMode { Automatic, Manual, Mixed };

// The most sensors of one type a board reports; a larger count is a failed call.
inline constexpr std::int32_t kMaxSensorsOfAType = 64;

class Cooling : public engine::CoolingModel {
public:
    // Creates the sensor objects (temperatures, fans, then one list per other reading kind:
    // voltages, ...),
    // sets the lock flags and takes the first snapshot. A count or an identifier the sensor
    // library answers with a failure (a negative or impossible count, a negative identifier,
    // one identifier for every sensor of a type) throws instead of making sensors up. Every call of
    // `vornix` must be set. `vornix_library` keeps the library loaded (empty for fakes).
    Cooling(CoolingHost& host, const components::VornixApi& vornix, Sensors sensors,
            platform::Registry& registry, platform::DynamicLibrary vornix_library = {});

    // Loads "Vornix" ("DLL_LOAD_ERROR", "Vornix Module not loaded" when it cannot be loaded),
    // then the sensor library (Sensors::Load), then constructs.
    static std::shared_ptr<Cooling> Load(CoolingHost& host, const components::DllLoader& loader,
                                         platform::Registry& registry);
    // As above; the model keeps the host alive.
    static std::shared_ptr<Cooling> Load(std::shared_ptr<CoolingHost> host,
                                         const components::DllLoader& loader,
                                         platform::Registry& registry);

    Cooling(const Cooling&) = delete;
    Cooling& operator=(const Cooling&) = delete;

    // --- the sensor objects, in enumeration order and by sensor identifier (the later of two
    // sensors with one identifier takes the map entry).
    const std::vector<Temp*>& TempList() const { return temp_list_; }
    const std::vector<Fan*>& FanList() const { return fan_list_; }
    // The read-only sensors of a kind's type code; empty for temperatures, fans and codes
    // that are no kind.
    const std::vector<ReadingSensor*>& ReadingList(std::int32_t type) const;
    const std::vector<ReadingSensor*>& VoltList() const {
        return ReadingList(Sensors::SENSOR_TYPE_VOLT);
    }
    const std::map<std::int32_t, Temp*>& TempDict() const { return temp_dict_; }
    const std::map<std::int32_t, Fan*>& FanDict() const { return fan_dict_; }
    // The object of an identifier, or null.
    Temp* FindTemp(std::int32_t sensor_id) const;
    Fan* FindFan(std::int32_t sensor_id) const;

    const Sensors& GetSensors() const { return sensors_; }

    // --- board locks
    // The lock mask: zone B's bit on the boards whose traits lock it.
    int GetFanControlMask() const;
    // Sets Locked on fans and zones; ties locked fans to the always-on association and the
    // unlocked processor fan to the processor zone, unless the fan controller reports its
    // fans locked (then nothing is written and every zone is locked too).
    void SetSensorLockFlags();

    // --- snapshot (in memory, Celsius)
    // Settings the board does not have are left out. Cancelling writes back only what differs
    // from the snapshot.
    void SaveSnapshot();
    void CancelChanges();
    // The snapshot's entries ("MinOff", "CurrPwm10", "T-Low6", ...).
    const std::map<std::string, Number>& Snapshot() const { return snapshot_; }

    // --- display unit
    // Integer flag: 0 Fahrenheit, non-zero Celsius, for every zone; not stored.
    void SetCelsiusFlag(Number flag);
    // The first zone's unit; Celsius when there is no zone.
    bool GetCelsiusFlag() const;
    // "CelsiusFlag" of the application key.
    std::uint32_t GetCelsiusFlagFromRegistry() const;
    void UpdateCelsiusFlagInRegistry(std::uint32_t value);

    // --- controller facts
    double VornixVersion() const; // rounded to 4 decimals
    std::int32_t GetStraynLockFlag() const;
    int GetStrayn6Type() override; // STRAYN6E or STRAYN6P

    // --- sensor library
    // Throws when the library did not queue the redetection.
    void SetFanRedetect();
    std::int32_t GetPollingInterval() const;
    void SetPollingInterval(Number interval); // integer only

    // --- fan modes
    int GetManualFanCount() const;
    // The processor fan's mode; 0 when there is no processor fan.
    int GetCpuFanMode() const;
    // Sum of the other fans' modes.
    int GetSystemFanMode() const;
    // The mode of the system fans the user can switch (not locked, driven by the controller):
    // Mixed when some of them are held by hand and others are not, Automatic when there is
    // none. Fans on outputs of their own may be left in different modes by whatever ran
    // before this program.
    FanGroupMode GetSystemFanGroupMode() const;
    // A switch to manual that fails for one fan puts the fans it already switched back to
    // automatic; a switch to automatic goes on with the other fans. Either way the first
    // error is thrown afterwards.
    void SetManualModeAll(Number flag);
    void SetManualModeCpu(Number flag);
    void SetManualModeSystem(Number flag);

    // --- thermal guard
    // Hands every fan held by hand whose zone has reached its All Fans On limit, or whose
    // zone's temperature or limit cannot be read (no reading, not a finite number, a failed
    // call), back to the controller (the processor fan follows the processor zone, the system
    // fans zones A and B). Returns one event per group of fans switched; empty when nothing
    // happened. A failed switch throws (the fans it could switch are automatic).
    std::vector<GuardEvent> ThermalGuard();

    // --- minimum speed or off (system fans; the processor fan never stops)
    bool GetMinOff() const;
    // All or nothing: the outputs' choices are read first, and a refusal part-way puts the
    // outputs already written back before it throws.
    void SetMinOff(Number flag);

    // tControl when non-zero, else "Default Remote Threshold" of the sensors key (absent when
    // missing or not a number). A missing key throws "An error occurred while reading from
    // the registry".
    std::optional<Number> GetCpuMaxTemp() const;
    double GetCoolingModel() const { return coolingModel; }

    // True when the controller or any fan or zone has a pending change.
    bool IsDirty() override;
    bool IsDirty() const;
    // When dirty, reads the controller's settings sequence and checks it; throws and keeps
    // nothing when the controller cannot give it.
    void PrepareSave() override;
    // When dirty, writes the sequence PrepareSave read (reading it now if it has not) to
    // "BmiUserSequence". The variable store is never called with an empty sequence.
    void SaveAndReboot() override;

private:
    void MarkDirty() { IsDirtyFlag.store(true); }
    // The chassis fans' minimum-speed choice; nothing on a board that has none.
    std::optional<bool> MinOffIfOffered() const;
    std::vector<Fan*> SystemFans() const;
    // Switches `fans` to `manual`; see SetManualModeAll.
    void SwitchFans(const std::vector<Fan*>& fans, bool manual);
    std::vector<std::uint8_t> ReadSettingsSequence() const;
    enum class ZoneCondition { Safe, Hot, Unreadable };
    // Whether `temp`'s reading is at or above its All Fans On limit, or cannot be judged;
    // `detail` says what was read, for the log.
    ZoneCondition ConditionOf(const Temp& temp, std::string* detail) const;

    std::shared_ptr<CoolingHost> host_owner_;
    CoolingHost& host_;
    platform::Registry& registry_;
    platform::DynamicLibrary vornix_library_;
    const components::VornixApi vornix_;
    const Sensors sensors_;

    std::vector<std::unique_ptr<Sensor>> owned_;
    std::vector<Temp*> temp_list_;
    std::vector<Fan*> fan_list_;
    std::map<std::int32_t, std::vector<ReadingSensor*>> reading_lists_;
    std::map<std::int32_t, Temp*> temp_dict_;
    std::map<std::int32_t, Fan*> fan_dict_;

    double coolingModel = 0; // CPU_AND_SYSTEM_FAN_MODE once constructed
    std::atomic<bool> IsDirtyFlag{false};
    std::map<std::string, Number> snapshot_;
    std::optional<std::vector<std::uint8_t>> pendingSequence_;
};

// The largest settings sequence the controller is believed to report; a larger size is taken
// for a failed call.
inline constexpr std::int32_t kMaxSettingsSequenceSize = 64 * 1024;

} // namespace qmon::cooling
