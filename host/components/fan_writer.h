#pragma once
// The one place the host board would change a fan output. Writing pwmN needs root, and the
// program never runs as root: until a privileged helper takes these writes, every one is
// refused with QMON_STATUS_NOT_PERMITTED and nothing is written.

#include <cstdint>
#include <string>

namespace qmon::host {

struct FanOutput {
    std::string chip_key; // the chip's stable key
    int channel = 0;      // N of pwmN
};

// Puts the output under manual control (pwmN_enable 1) or gives it back to the chip's own
// automatic control. A component status: 0 when done.
std::int32_t WriteFanMode(const FanOutput& output, bool manual);

// Sets the output's duty, 0-255 as the chip takes it. A component status: 0 when done.
std::int32_t WriteFanDuty(const FanOutput& output, std::uint8_t duty);

} // namespace qmon::host
