#pragma once
// How every exported call of the board components runs: against the board named by
// $QMON_BOARD, under the board's lock, with injected faults honoured and no exception ever
// crossing the C boundary.

#include "board/core/board.h"
#include "components/component_abi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <type_traits>

namespace qmon::board {

// Status of a call that failed inside the board (a broken board file, a full disk).
inline constexpr std::int32_t kStatusDeviceError = 7;
inline constexpr std::int32_t kStatusInvalidParameter = 2;
inline constexpr std::int32_t kStatusUnsupported = 3;
inline constexpr std::int32_t kStatusBufferTooSmall = 5;
inline constexpr std::int32_t kStatusWriteProtected = 8;
inline constexpr std::int32_t kStatusOutOfResources = 9;
inline constexpr std::int32_t kStatusNotFound = 14;

inline void ReportCallError(const char* call, const char* what) {
    // Libraries stay quiet unless asked: their callers see the status.
    if (const char* v = std::getenv("QMON_BOARD_VERBOSE"); v != nullptr && *v == '1') {
        std::fprintf(stderr, "qmon board: %s failed: %s\n", call, what);
    }
}

// Runs `body(session)` and returns its result; an injected fault for `call` returns the
// fault's status instead, and any error returns `on_error`.
template <typename R, typename F> R RunCall(const char* call, R on_error, F&& body) noexcept {
    try {
        Session session(BoardDirectoryFromEnvironment());
        if (const auto it = session.faults().calls.find(call); it != session.faults().calls.end()) {
            if (std::isnan(it->second)) {
                // "No reading": NaN for a reading, the device error for a status.
                if constexpr (std::is_floating_point_v<R>) {
                    return std::numeric_limits<R>::quiet_NaN();
                } else {
                    return static_cast<R>(kStatusDeviceError);
                }
            }
            return static_cast<R>(it->second);
        }
        R result = body(session);
        session.Commit();
        return result;
    } catch (const std::exception& e) {
        ReportCallError(call, e.what());
    } catch (...) {
        ReportCallError(call, "unknown error");
    }
    return on_error;
}

// The attach check of a component library: non-zero for another interface version, or when
// a fault makes it refuse to load.
inline std::int32_t AttachStatus(const char* library, std::int32_t interface_version) noexcept {
    if (interface_version != QMON_COMPONENT_INTERFACE_VERSION) {
        return QMON_ATTACH_WRONG_INTERFACE;
    }
    try {
        const Faults f = ReadFaultsQuietly(BoardDirectoryFromEnvironment());
        const auto it = f.loads.find(library);
        return it != f.loads.end() && it->second ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace qmon::board

// Every component library exports this attach check; the platform's library loader refuses
// a library whose check returns non-zero, as a library whose entry point fails to load.
#define QMON_BOARD_ATTACH(library)                                                                 \
    extern "C" __attribute__((visibility("default"))) int32_t QmonComponentAttach(                 \
        int32_t interface_version) {                                                               \
        return qmon::board::AttachStatus(library, interface_version);                              \
    }
