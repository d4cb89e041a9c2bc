#pragma once
// The per-thread last error of the library (what the caller reads with WendryGetLastError).

#include <cstdint>

namespace qmon::wendry {

inline constexpr std::uint32_t kErrorConversion = 0;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorCanNotComplete = 1003;
inline constexpr std::uint32_t kErrorNotFound = 1168;
inline constexpr std::uint32_t kErrorDatatypeMismatch = 1629;

void SetLastError(std::uint32_t value);
std::uint32_t GetLastError();

// A failing step inside an export: the description names the step (it never reaches the
// caller); the last error is what the export reports.
struct CallFailure {
    std::uint32_t lastError;
    const char* description;
};

} // namespace qmon::wendry
