#pragma once
// Constants shared across the program.

#include "platform/error.h"

namespace qmon {

inline constexpr int TRUE = 1;
inline constexpr int FALSE = 0;

} // namespace qmon
