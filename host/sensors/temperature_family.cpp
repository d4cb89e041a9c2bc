#include "host/sensors/family.h"

namespace qmon::host {

// Millidegrees Celsius. A broken or unconnected sensor reads 0, -128 or -273 °C; nothing in a
// working PC is below -55 °C or above 150 °C.
const AttributeFamily kTemperatureFamily{
    ReadingKind::Temperature, "temp",  "_input", 1000.0, -55.0, 150.0, true,
    {"_max", "_crit"},        {"_min"}};

} // namespace qmon::host
