#pragma once
// Constants shared across the program.

namespace qmon {

inline constexpr int TRUE = 1;
inline constexpr int FALSE = 0;
inline constexpr const char* ERROR_DLL_LOAD = "DLL_LOAD_ERROR";

} // namespace qmon
