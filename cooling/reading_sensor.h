#pragma once
// A sensor the cooling model only reads (a voltage, or any kind of reading without a fan-
// controller channel): counted and identified, read unconverted, named after its kind
// ("Voltage 0").

#include "cooling/sensor.h"

namespace qmon::cooling {

class ReadingSensor : public Sensor {
public:
    // `type` is one of the reading kinds' type codes (components/reading_kinds.h).
    ReadingSensor(std::int32_t type, std::int32_t index, const Sensors& sensors,
                  const components::VornixApi& vornix);
};

} // namespace qmon::cooling
