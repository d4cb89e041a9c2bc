/*
 * Derives the selectable clock frequencies from a profile's step settings and a base triple.
 * FrequencySets takes its FSB steps from FsbPercentSteps or from a whole-megahertz range,
 * depending on the profile, then adds the PCI Express and PCI steps.
 */
#include "board/core/clock_plan.h"

#include <cmath>

namespace qmon::board {

double StepFrequency(double mhz) {
    return static_cast<double>(static_cast<float>(std::round(mhz * 100.0) / 100.0));
}

std::vector<FsbPercentStep> FsbPercentSteps(const Profile& profile, double base_fsb) {
    std::vector<FsbPercentStep> steps;
    steps.push_back({0, 0, static_cast<float>(StepFrequency(base_fsb))});
    for (int p = 1; p <= profile.fsbUpSteps; ++p) {
        steps.push_back({0, static_cast<std::int8_t>(p),
                         static_cast<float>(StepFrequency(base_fsb * (100.0 + p) / 100.0))});
    }
    for (int p = 1; p <= profile.fsbDownSteps; ++p) {
        // The percentage stays positive and the direction marks it as down: base 200 with p = 5
        // gives 190.
        steps.push_back({1, static_cast<std::int8_t>(p),
                         static_cast<float>(StepFrequency(base_fsb * (100.0 - p) / 100.0))});
    }
    return steps;
}

std::vector<Triple> FrequencySets(const Profile& profile, const Triple& base) {
    std::vector<Triple> sets{base};
    if (profile.fsbPercent) {
        for (const FsbPercentStep& s : FsbPercentSteps(profile, base[0])) {
            // The 0 % step is the base, already present as set 0.
            if (s.percent != 0) {
                sets.push_back({static_cast<double>(s.frequency), base[1], base[2]});
            }
        }
    } else {
        const auto base_whole = static_cast<std::uint32_t>(base[0]);
        // The upper bound is exclusive: 100 to 103 yields 100, 101 and 102. A base of 133.33
        // truncates to 133, so 133 is left out.
        for (std::uint32_t f = profile.fsbMinMHz; f < profile.fsbMaxMHz; ++f) {
            if (f != base_whole) {
                sets.push_back({static_cast<double>(f), base[1], base[2]});
            }
        }
    }
    for (std::size_t i = 1; i < profile.pcieSteps.size(); ++i) {
        // Both lists share the index here, so pciSteps must be at least as long as pcieSteps.
        const double pci = profile.pciFollowsPcie ? StepFrequency(profile.pciSteps[i]) : base[2];
        sets.push_back({base[0], StepFrequency(profile.pcieSteps[i]), pci});
    }
    if (!profile.pciFollowsPcie) {
        for (std::size_t i = 1; i < profile.pciSteps.size(); ++i) {
            sets.push_back({base[0], base[1], StepFrequency(profile.pciSteps[i])});
        }
    }
    return sets;
}

} // namespace qmon::board
