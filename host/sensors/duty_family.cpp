#include "host/sensors/family.h"

namespace qmon::host {

// A fan output's duty as the chip takes it, 0 to 255 (pwmN itself holds the value).
const AttributeFamily kDutyFamily{ReadingKind::Duty, "pwm", "", 1.0, 0.0, 255.0, false, {}, {}};

} // namespace qmon::host
