#include "host/sensors/family.h"

namespace qmon::host {

// Revolutions per minute; 0 is a stopped fan, a real reading.
const AttributeFamily kFanFamily{ReadingKind::Fan, "fan", "_input", 1.0,     0.0,
                                 30000.0,          false, {"_max"}, {"_min"}};

} // namespace qmon::host
