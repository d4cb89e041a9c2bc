#include "host/sensors/family.h"

namespace qmon::host {

// Millivolts; negative rails exist, nothing on a PC board is beyond ±60 V.
const AttributeFamily kVoltageFamily{
    ReadingKind::Voltage, "in", "_input", 1000.0, -60.0, 60.0, false, {"_max"}, {"_min"}};

} // namespace qmon::host
