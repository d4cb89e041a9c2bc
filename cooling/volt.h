#pragma once
// A voltage sensor: counted and identified, read unconverted; no controller channel.

#include "cooling/sensor.h"

namespace qmon::cooling {

class Volt : public Sensor {
public:
    Volt(std::int32_t index, const Sensors& sensors, const components::VornixApi& vornix)
        : Sensor(Sensors::SENSOR_TYPE_VOLT, index, "Voltage ", sensors, vornix, false) {}
};

} // namespace qmon::cooling
