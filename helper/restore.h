#pragma once
// Giving an output back. First the saved duty, then the saved mode. When the output does not
// end up as it was, it is driven to full speed instead: pwmN_enable = 0, else manual mode with
// duty 255 (accepted when the duty reads back at least kSafeDutyFloor). Only when that fails
// too is the output reported unsafe.

#include "helper/pwm_output.h"
#include "helper/saved_outputs.h"

#include <string>

namespace qmon::helper {

inline constexpr std::int64_t kSafeDutyFloor = 190;

enum class RestoreEnd {
    AsSaved,   // duty and mode as they were at the claim
    FullSpeed, // could not put them back; the fan runs at full speed
    Unsafe     // neither worked: the output is in an unknown state
};

struct RestoreResult {
    RestoreEnd end = RestoreEnd::Unsafe;
    std::string report; // what went wrong, for the log; empty when AsSaved
};

RestoreResult RestoreOutput(const PwmOutput& output, const SavedOutput& saved);

} // namespace qmon::helper
