#pragma once
// The bus interface of qmon-helper, described once. The service builds its method table from
// these descriptions, the host board's client calls through them, and a test compares the
// running service's introspection with them. Nothing here depends on a bus library.
//
// Clients never send a path: an output is named by its chip's stable key (as the host board
// lists chips) and the channel N of `pwmN`. A claim returns a lease; every later call names
// the lease and must come from the bus name that claimed it.

#include <array>
#include <string_view>

namespace qmon::helper::protocol {

inline constexpr char kBusName[] = "org.qmon.Helper1";
inline constexpr char kObjectPath[] = "/org/qmon/Helper1";
inline constexpr char kInterface[] = "org.qmon.Helper1";

// The polkit action every call that changes an output is checked against.
inline constexpr char kPolkitAction[] = "org.qmon.fan-control";

// A method or signal. `names` holds the argument names, each followed by a NUL, inputs first
// and then outputs: the layout the bus library takes for its method tables. A signal has only
// outputs (its arguments).
struct Member {
    const char* name;
    const char* in_signature;
    const char* out_signature;
    const char* names;
};

// ListOutputs() -> a(susb): chip key, channel, label, writable.
inline constexpr Member kListOutputs{"ListOutputs", "", "a(susb)", "outputs\0"};
// Claim(chip, channel) -> lease. Saves the output's duty and mode before anything is written.
inline constexpr Member kClaim{"Claim", "su", "s", "chip\0channel\0lease\0"};
// SetDuty(lease, duty): 0..255 as the chip takes it; in manual mode only.
inline constexpr Member kSetDuty{"SetDuty", "su", "", "lease\0duty\0"};
// SetMode(lease, mode): kModeManual or kModeAuto.
inline constexpr Member kSetMode{"SetMode", "ss", "", "lease\0mode\0"};
// Heartbeat(lease): the client is alive; without one for kHeartbeatTimeoutSeconds the output
// is given back.
inline constexpr Member kHeartbeat{"Heartbeat", "s", "", "lease\0"};
// Release(lease): the output goes back to the duty and mode it had when it was claimed.
inline constexpr Member kRelease{"Release", "s", "", "lease\0"};

inline constexpr std::array kMethods{kListOutputs, kClaim,     kSetDuty,
                                     kSetMode,     kHeartbeat, kRelease};

// Released(lease, reason): the helper gave an output back on its own (no heartbeat, its mode
// was changed by firmware or another program more than once, the helper is stopping). Sent
// to the lease's owner only.
inline constexpr Member kReleasedSignal{"Released", "", "ss", "lease\0reason\0"};
// DutyRaised(lease, duty, reason): the helper raised the duty on its own (a fan stood still at
// a duty that should turn it). Sent to the lease's owner only.
inline constexpr Member kDutyRaisedSignal{"DutyRaised", "", "sus", "lease\0duty\0reason\0"};

inline constexpr std::array kSignals{kReleasedSignal, kDutyRaisedSignal};

inline constexpr std::string_view kModeManual = "manual";
inline constexpr std::string_view kModeAuto = "auto";

inline constexpr unsigned kMaxDuty = 255;
inline constexpr unsigned kHeartbeatIntervalSeconds = 5;
inline constexpr unsigned kHeartbeatTimeoutSeconds = 15;

// Error names of refusals; the error's message says what was refused and why.
namespace errors {
inline constexpr char kNotAuthorized[] = "org.qmon.Helper1.Error.NotAuthorized";
inline constexpr char kInvalidArgument[] = "org.qmon.Helper1.Error.InvalidArgument";
inline constexpr char kUnknownOutput[] = "org.qmon.Helper1.Error.UnknownOutput";
inline constexpr char kUnknownLease[] = "org.qmon.Helper1.Error.UnknownLease";
inline constexpr char kBusy[] = "org.qmon.Helper1.Error.Busy";
inline constexpr char kNotWritable[] = "org.qmon.Helper1.Error.NotWritable";
inline constexpr char kWrongMode[] = "org.qmon.Helper1.Error.WrongMode";
inline constexpr char kRateLimited[] = "org.qmon.Helper1.Error.RateLimited";
inline constexpr char kWriteFailed[] = "org.qmon.Helper1.Error.WriteFailed";
inline constexpr char kRestoreIncomplete[] = "org.qmon.Helper1.Error.RestoreIncomplete";
} // namespace errors

} // namespace qmon::helper::protocol
