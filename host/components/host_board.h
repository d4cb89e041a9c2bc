#pragma once
// What the calls of one host component library share: the machine's readings (the chips
// under $QMON_SYSROOT, the roles host.conf sets), read once when the first call comes and
// then again by a sampler thread at the polling interval. Every call answers from the last
// pass, so none waits for a chip.

#include "host/sensors/live_readings.h"
#include "host/sensors/sampler.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace qmon::host {

// The root the host board reads below: $QMON_SYSROOT when set and not empty, else "" (this
// machine).
std::string HostRoot();

class HostBoard {
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{1000};
    static constexpr std::chrono::milliseconds kMinInterval{100};
    static constexpr std::chrono::milliseconds kMaxInterval{3600000};

    // The library's board, made by the first call. A host.conf that cannot be used is
    // reported on stderr once and the rules choose every role.
    static HostBoard& Get();

    const LiveReadings& Readings() const { return readings_; }
    LiveReadings& Readings() { return readings_; }
    std::chrono::milliseconds PollingInterval() const { return sampler_.Interval(); }
    void SetPollingInterval(std::chrono::milliseconds interval) { sampler_.SetInterval(interval); }

private:
    HostBoard();

    LiveReadings readings_;
    Sampler sampler_; // last: stopped before the readings go
};

// Runs a component call's body; an exception becomes `on_error` (and a line on stderr when
// QMON_BOARD_VERBOSE=1), never crossing the C boundary.
template <typename R, typename F> R RunHostCall(const char* call, R on_error, F&& body) noexcept;

void ReportHostCallError(const char* call, const char* what) noexcept;

template <typename R, typename F> R RunHostCall(const char* call, R on_error, F&& body) noexcept {
    try {
        return body(HostBoard::Get());
    } catch (const std::exception& e) {
        ReportHostCallError(call, e.what());
    } catch (...) {
        ReportHostCallError(call, "unknown error");
    }
    return on_error;
}

} // namespace qmon::host

// The attach check every host component library exports: it serves interface version 1.
#define QMON_HOST_ATTACH                                                                           \
    extern "C" __attribute__((visibility("default"))) int32_t QmonComponentAttach(                 \
        int32_t interface_version) {                                                               \
        return interface_version == QMON_COMPONENT_INTERFACE_VERSION                               \
                   ? 0                                                                             \
                   : QMON_ATTACH_WRONG_INTERFACE;                                                  \
    }
