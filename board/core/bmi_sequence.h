#pragma once
// The fan controller's settings sequence, the opaque block the program saves in the
// "BmiUserSequence" firmware variable and the firmware loads into the controller at start.

#include "board/core/board_state.h"

#include <cstdint>
#include <vector>

namespace qmon::board {

inline constexpr std::size_t kBmiSequenceSize = 64;

std::vector<std::uint8_t> EncodeBmiSequence(const BoardState& state);
// Loads a sequence into the controller settings of `state`. Throws qmon::Error for a
// sequence of the wrong size, magic or checksum, or with out-of-range fields; `state` is
// then unchanged.
void ApplyBmiSequence(const std::vector<std::uint8_t>& sequence, BoardState& state);

} // namespace qmon::board
