/*
 * Supplies translated wording for messages about fans and zones. ScreenName turns a sensor id into
 * its on-screen name, which WithName can then put into a translated sentence holding a "%1" mark.
 */
#include "cooling/user_texts.h"

#include "cooling/cooling_constants.h"
#include "platform/message_catalog.h"

namespace qmon::cooling {

std::string ScreenName(std::int32_t sensor_id, const std::string& fallback) {
    switch (sensor_id) {
    case SENSOR_VFAN1:
        return _("CPU FAN");
    // The on-screen fan numbers don't follow the constants' numbers: VFAN3 is FAN 1, while VFAN2
    // is FAN 3.
    case SENSOR_VFAN3:
        return _("FAN 1");
    case SENSOR_VFAN4:
        return _("FAN 2");
    case SENSOR_VFAN2:
        return _("FAN 3");
    case SENSOR_TEMP_CPU:
        return _("CPU ZONE");
    case SENSOR_TEMP_ZONE_2:
        return _("ZONE A");
    case SENSOR_TEMP_ZONE_3:
        return _("ZONE B");
    default:
        return fallback;
    }
}

std::string WithName(const std::string& translated, const std::string& name) {
    std::string text = translated;
    const std::size_t at = text.find("%1");
    // Only the first mark is replaced; a text without one comes back unchanged.
    if (at != std::string::npos) {
        text.replace(at, 2, name);
    }
    return text;
}

std::string ControllerAdvice() {
    return _("The fan controller refused the request. Please try again; if it keeps failing, "
             "restart the computer.");
}

} // namespace qmon::cooling
