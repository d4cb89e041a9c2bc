#pragma once
// How the cooling model speaks to the user: the names the windows give the fans and zones
// ("CPU FAN", "ZONE A"), and the advice that follows a request the fan controller refused.
// Every text is translated when it is made.

#include <cstdint>
#include <string>

namespace qmon::cooling {

// The fan's or zone's name as the windows show it; `fallback` for a sensor of no known role.
std::string ScreenName(std::int32_t sensor_id, const std::string& fallback);

// `translated` with "%1" replaced by `name`.
std::string WithName(const std::string& translated, const std::string& name);

// What to do after the fan controller refused a request.
std::string ControllerAdvice();

} // namespace qmon::cooling
