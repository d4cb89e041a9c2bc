#pragma once
// Constants shared across the program.

#include "platform/error.h"

namespace qmon {

inline constexpr int TRUE = 1;
inline constexpr int FALSE = 0;
inline constexpr const char* ERROR_DLL_LOAD = qmon::error_kind::kDllLoad;

} // namespace qmon
