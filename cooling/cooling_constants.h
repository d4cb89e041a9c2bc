#pragma once
// Constants of the cooling model: sensor identifiers, fan-controller channel numbers, the
// zone range table, board lock masks and the temperature ranges the windows use.

#include "engine/engine_constants.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qmon::cooling {

using engine::TEMP_TYPE_ABSOLUTE;
using engine::TEMP_TYPE_OFFSET;

// Sensor identifiers reported by the sensor library: the role of each sensor.
inline constexpr std::int32_t SENSOR_TEMP_ZONE_2 = 4; // zone A
inline constexpr std::int32_t SENSOR_TEMP_ZONE_3 = 5; // zone B
inline constexpr std::int32_t SENSOR_TEMP_CPU = 6;
inline constexpr std::int32_t SENSOR_VFAN1 = 10; // processor fan
inline constexpr std::int32_t SENSOR_VFAN2 = 11; // fan 3 of the fan tray
inline constexpr std::int32_t SENSOR_VFAN3 = 15; // fan 1 of the fan tray
inline constexpr std::int32_t SENSOR_VFAN4 = 16; // fan 2 of the fan tray

// Fan-controller outputs and zones.
inline constexpr std::int32_t VORNIX_FAN1 = 0;
inline constexpr std::int32_t VORNIX_FAN2 = 1;
inline constexpr std::int32_t VORNIX_FAN3 = 2;
inline constexpr std::int32_t VORNIX_ZONE1 = 0;
inline constexpr std::int32_t VORNIX_ZONE2 = 1;
inline constexpr std::int32_t VORNIX_ZONE3 = 2;
inline constexpr std::int32_t VORNIX_ZONE_ASSOCIATION_CPU = 0;
inline constexpr std::int32_t VORNIX_ZONE_ASSOCIATION_ALWAYS_ON = 3;

// The controller channel of a sensor; fans 15 and 16 share output 3. Absent for any other
// identifier.
constexpr std::optional<std::int32_t> LookupVornixID(std::int32_t sensor_id) {
    switch (sensor_id) {
    case SENSOR_VFAN1:
        return VORNIX_FAN1;
    case SENSOR_VFAN2:
        return VORNIX_FAN2;
    case SENSOR_VFAN3:
    case SENSOR_VFAN4:
        return VORNIX_FAN3;
    case SENSOR_TEMP_CPU:
        return VORNIX_ZONE1;
    case SENSOR_TEMP_ZONE_2:
        return VORNIX_ZONE2;
    case SENSOR_TEMP_ZONE_3:
        return VORNIX_ZONE3;
    default:
        return std::nullopt;
    }
}

// The zone ranges the controller accepts, degrees Celsius; fans reach full speed at the low
// limit plus the range.
inline constexpr std::array<double, 16> VORNIX_ZONE_RANGE_LIST = {
    2, 2.5, 3.33, 4, 5, 6.67, 8, 10, 13.33, 16, 20, 26.67, 32, 40, 53.33, 80};

// The highest fan speed ever reported, revolutions per minute.
inline constexpr double FAN_RPM_MAX = 12000;

// Cooling models: processor and system fans switch separately (the only one reported), or
// all fans together.
inline constexpr double LEGACY_FAN_MODE = 1.0;
inline constexpr double CPU_AND_SYSTEM_FAN_MODE = 2.0;

// Lock mask bits, one per sensor identifier.
inline constexpr int MASK_SENSOR_VFAN1 = 1;
inline constexpr int MASK_SENSOR_VFAN2 = 2;
inline constexpr int MASK_SENSOR_VFAN3 = 4;
inline constexpr int MASK_SENSOR_VFAN4 = 8;
inline constexpr int MASK_SENSOR_TEMP_CPU = 16;
inline constexpr int MASK_SENSOR_TEMP_ZONE_2 = 32;
inline constexpr int MASK_SENSOR_TEMP_ZONE_3 = 64;

// The lock bit of a fan or zone identifier; 0 for identifiers that are never locked.
constexpr int LockMaskBit(std::int32_t sensor_id) {
    switch (sensor_id) {
    case SENSOR_VFAN1:
        return MASK_SENSOR_VFAN1;
    case SENSOR_VFAN2:
        return MASK_SENSOR_VFAN2;
    case SENSOR_VFAN3:
        return MASK_SENSOR_VFAN3;
    case SENSOR_VFAN4:
        return MASK_SENSOR_VFAN4;
    case SENSOR_TEMP_CPU:
        return MASK_SENSOR_TEMP_CPU;
    case SENSOR_TEMP_ZONE_2:
        return MASK_SENSOR_TEMP_ZONE_2;
    case SENSOR_TEMP_ZONE_3:
        return MASK_SENSOR_TEMP_ZONE_3;
    default:
        return 0;
    }
}

// Board form factors as the firmware data records report them.
inline constexpr std::uint32_t ATX_FORM_FACTOR = 0;
inline constexpr std::uint32_t BTX_FORM_FACTOR = 1;

// Temperature ranges and gauge offsets for the windows, in the unit named.
inline constexpr int DEFAULT_MIN_RANGE_CELSIUS = 0;
inline constexpr int DEFAULT_MAX_RANGE_CELSIUS = 110;
inline constexpr int DEFAULT_MIN_RANGE_FAHRENHEIT = 32;
inline constexpr int DEFAULT_MAX_RANGE_FAHRENHEIT = 230;
inline constexpr int DEFAULT_CPU_ABSOLUTE_MIN_RANGE_CELSIUS = 0;
inline constexpr int DEFAULT_CPU_ABSOLUTE_MAX_RANGE_CELSIUS = 110;
inline constexpr int DEFAULT_CPU_ABSOLUTE_MIN_RANGE_FAHRENHEIT = 32;
inline constexpr int DEFAULT_CPU_ABSOLUTE_MAX_RANGE_FAHRENHEIT = 230;
inline constexpr int DEFAULT_CPU_OFFSET_MIN_RANGE_CELSIUS = -99;
inline constexpr int DEFAULT_CPU_OFFSET_MAX_RANGE_CELSIUS = 0;
inline constexpr int DEFAULT_CPU_OFFSET_MIN_RANGE_FAHRENHEIT = -178;
inline constexpr int DEFAULT_CPU_OFFSET_MAX_RANGE_FAHRENHEIT = 0;
inline constexpr int CPU_OFFSET_TEMP_GAUGE_OFFSET_CELSIUS = 100;
inline constexpr int CPU_OFFSET_TEMP_GAUGE_OFFSET_FAHRENHEIT = 178;
inline constexpr int CPU_ABSOLUTE_TEMP_GAUGE_OFFSET_CELSIUS = 0;
inline constexpr int CPU_ABSOLUTE_TEMP_GAUGE_OFFSET_FAHRENHEIT = 0;
inline constexpr int T_CONTROL_CELSIUS_OFFSET = 3;
inline constexpr int T_CONTROL_FAHRENHEIT_OFFSET = 5; // the whole part of 3 x 1.8

// Registry values of the cooling model.
inline constexpr const char* kCelsiusFlagValue = "CelsiusFlag";
inline constexpr const char* kDefaultRemoteThresholdValue = "Default Remote Threshold";

// Error text for a fraction where only an integer will do. (Arguments that must merely be
// numbers are typed as Number, so the "float or int required" case cannot arise.)
inline constexpr const char* kIntRequired = "Unexpected data type: int required";

} // namespace qmon::cooling
