#pragma once
// How the virtual board's sensor chip reports each reading kind (components/reading_kinds.h)
// it has: how many sensors the profile gives it, their identifiers, their readings, the
// thresholds they start with and the line `show` prints for each. A kind without a row here,
// or whose count is 0 for a profile, is absent from that board.

#include "board/core/board_state.h"
#include "board/core/profile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qmon::board {

struct SimulatedKind {
    std::int32_t type; // the sensor library's type code
    std::size_t (*count)(const Profile& profile);
    std::int32_t (*id)(const Profile& profile, std::size_t index);
    // The reading at time `now`, in the kind's unit.
    double (*reading)(const Profile& profile, const BoardState& state, std::size_t index,
                      double now);
    SensorLimits (*defaults)(const Profile& profile, std::size_t index);
    // The sensor's line in the board's description; null for a kind shown with another
    // (the fan outputs are the fans' lines).
    std::string (*describe)(const Profile& profile, const BoardState& state, std::size_t index,
                            double now);
};

// Every kind the virtual board simulates, in the order `show` lists them.
const std::vector<SimulatedKind>& SimulatedKinds();

// The row of a type code, or null when the virtual board has no such sensors.
const SimulatedKind* SimulatedKindOf(std::int32_t type);

} // namespace qmon::board
