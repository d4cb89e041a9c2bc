// clock on the host board: the processor's current clock from cpufreq or /proc/cpuinfo
// (GetProcessorFrequency). A PC's bus clocks are neither known nor set from here: every call
// of the clock generator answers QMON_STATUS_NOT_SUPPORTED.

#include "components/clock.h"

#include "components/component_status.h"
#include "host/clock/processor_clock.h"
#include "host/components/host_board.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace {

// A reading younger than this is answered again instead of reading the files anew.
constexpr auto kFreshFor = std::chrono::milliseconds(500);

std::mutex g_mutex;
std::optional<std::chrono::steady_clock::time_point> g_readAt;
std::optional<double> g_mhz;

std::optional<double> ProcessorMHz() {
    std::lock_guard lock(g_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!g_readAt || now - *g_readAt >= kFreshFor) {
        g_mhz = qmon::host::ReadProcessorMHz(qmon::host::HostRoot());
        g_readAt = now;
    }
    return g_mhz;
}

int32_t NotSupported() {
    return QMON_STATUS_NOT_SUPPORTED;
}

} // namespace

QMON_HOST_ATTACH

int32_t GetClockMode(int32_t*) {
    return NotSupported();
}
int32_t GetNumOfFreqSets(int32_t*) {
    return NotSupported();
}
int32_t GetIndexedFreq(int32_t, double*, double*, double*) {
    return NotSupported();
}
int32_t GetCurrentFreq(double*, double*, double*) {
    return NotSupported();
}
int32_t GetClockType(int32_t*) {
    return NotSupported();
}
int32_t GetBaseFreq(double*, double*, double*) {
    return NotSupported();
}
int32_t SetRealTimeFreq(double, double, double) {
    return NotSupported();
}
int32_t ClearResumeModeBit(void) {
    return NotSupported();
}

int32_t GetProcessorFrequency(double* mhz) {
    if (mhz == nullptr) {
        return NotSupported();
    }
    try {
        const auto value = ProcessorMHz();
        if (!value) {
            return NotSupported();
        }
        *mhz = *value;
        return 0;
    } catch (...) {
        return NotSupported();
    }
}
