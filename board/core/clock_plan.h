#pragma once
// The clock generator's step tables and frequency sets, derived from the profile and the
// base frequencies in force.

#include "board/core/profile.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qmon::board {

using Triple = std::array<double, 3>; // FSB, PCI Express, PCI in MHz

struct FsbPercentStep {
    std::int8_t direction = 0; // 0 up, 1 down
    std::int8_t percent = 0;
    float frequency = 0;
};

// Frequencies are kept at two decimals and as the single-precision value the platform data
// records carry, so that a clock set from a step reads back exactly as that step.
double StepFrequency(double mhz);

// Default first, then +1 % .. +up %, then -1 % .. -down %.
std::vector<FsbPercentStep> FsbPercentSteps(const Profile& profile, double base_fsb);

// The selectable sets: set 0 the base triple, then each FSB step, each PCI Express step
// and each PCI step with the other clocks at their base.
std::vector<Triple> FrequencySets(const Profile& profile, const Triple& base);

} // namespace qmon::board
