#include "host/components/fan_writer.h"

#include "components/component_status.h"

namespace qmon::host {

std::int32_t WriteFanMode(const FanOutput& output, bool manual) {
    (void)output;
    (void)manual;
    return QMON_STATUS_NOT_PERMITTED;
}

std::int32_t WriteFanDuty(const FanOutput& output, std::uint8_t duty) {
    (void)output;
    (void)duty;
    return QMON_STATUS_NOT_PERMITTED;
}

} // namespace qmon::host
