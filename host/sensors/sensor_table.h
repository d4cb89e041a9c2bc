#pragma once
// Which hwmon reading the host board reports as which sensor: one list per reading kind
// (components/reading_kinds.h), each entry with the identifier the cooling model knows
// (processor zone 6, zone A 4, zone B 5, processor fan 10, system fans 11, 15, 16) or, for
// a reading without a role, one of its own from the kind's first identifier on (100 + n
// temperatures, 200 + n fan speeds, 300 + n voltages, 400 + n fan outputs).
//
// Roles are found by rules (the processor's package temperature, the board chip's system
// temperatures and fan outputs) unless host.conf sets them.

#include "components/reading_kinds.h"
#include "host/hwmon/chips.h"
#include "host/sensors/host_config.h"
#include "host/sensors/scan.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qmon::host {

// The sensor library's type codes (components/senvio.h).
inline constexpr std::int32_t kTypeTemperature = SENVIO_TYPE_TEMPERATURE;
inline constexpr std::int32_t kTypeVoltage = SENVIO_TYPE_VOLTAGE;
inline constexpr std::int32_t kTypeFanSpeed = SENVIO_TYPE_FAN_TACH;
inline constexpr std::int32_t kTypeFanOutput = SENVIO_TYPE_FAN_CONTROLLED;

// Identifiers of the roles.
inline constexpr std::int32_t kIdZoneA = 4;
inline constexpr std::int32_t kIdZoneB = 5;
inline constexpr std::int32_t kIdProcessor = 6;
inline constexpr std::int32_t kIdProcessorFan = 10;
inline constexpr std::int32_t kIdFan3 = 11; // fan 3 of the fan tray
inline constexpr std::int32_t kIdFan1 = 15;
inline constexpr std::int32_t kIdFan2 = 16;

struct SensorEntry {
    std::int32_t id = 0;
    std::size_t reading = 0;          // the channel this entry is (its name)
    std::optional<std::size_t> value; // the reading whose value it shows: the same, or for a
                                      // fan output the speed of its fan (fanN for pwmN)
    std::optional<Role> role;
};

struct SensorTable {
    std::vector<HwmonChip> chips;
    std::vector<ChipReading> readings;
    std::map<ReadingRef, std::string> names;

    // The entries of a type code; empty for a code that is no type.
    const std::vector<SensorEntry>& Entries(std::int32_t type) const;
    // The entry, or null when there is none at that place.
    const SensorEntry* Find(std::int32_t type, std::int32_t index) const;
    // The reading's name: the user's from host.conf, else the chip's label, else the channel.
    std::string Label(std::size_t reading) const;
    // The entry's name: its reading's, except that a fan output the user did not name takes
    // the user's name of the fan it drives ("name ... fan2 = Pump" names pwm2 too).
    std::string EntryLabel(const SensorEntry& entry) const;

    // In the order of components::kReadingKinds.
    std::array<std::vector<SensorEntry>, components::kReadingKinds.size()> lists;
};

// The table of the machine under `root` ("" = this machine).
SensorTable BuildSensorTable(const std::vector<HwmonChip>& chips, const HostConfig& config);

// The rules' choice of a chip that is the board's Super I/O monitor ("nct6798", "it8728").
bool IsBoardChipName(const std::string& name);

} // namespace qmon::host
