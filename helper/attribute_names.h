#pragma once
// The only attributes the helper ever writes: pwmN, pwmN_enable and the automatic curve
// points pwmN_auto_pointM_pwm / pwmN_auto_pointM_temp. Every write checks its name here, so a
// fault elsewhere cannot turn the helper into a writer of arbitrary sysfs files.

#include <string>
#include <string_view>

namespace qmon::helper {

// Whether `name` (a file name, no directory part) is on the allow-list.
bool IsAllowedAttribute(std::string_view name);

std::string DutyAttribute(unsigned channel);     // "pwmN"
std::string EnableAttribute(unsigned channel);   // "pwmN_enable"
std::string FanInputAttribute(unsigned channel); // "fanN_input"
std::string FanLabelAttribute(unsigned channel); // "fanN_label"

} // namespace qmon::helper
