/*
 * Keeps one error value per thread, zero until set; reading leaves it unchanged.
 */
#include "wmi/last_error.h"

namespace qmon::wendry {
namespace {
thread_local std::uint32_t tLastError = 0;
} // namespace

void SetLastError(std::uint32_t value) {
    tLastError = value;
}
std::uint32_t GetLastError() {
    return tLastError;
}

} // namespace qmon::wendry
