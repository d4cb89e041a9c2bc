#pragma once
// The one place the host board changes a fan output. Writing pwmN needs root and the program
// never runs as root, so every change goes to qmon-helper, the privileged service on the
// system bus (or on the bus $QMON_HELPER_BUS_ADDRESS names, as tests do), through its client
// library. An output is claimed at its first change and kept by the client's heartbeat
// thread; the writer's end (the library unloaded, the program ending) releases every output,
// and the helper puts each back as it found it.
//
// When the helper cannot be reached or refuses a change (polkit, a chip that does not take
// the value), the change answers QMON_STATUS_NOT_PERMITTED, the output is left as it was and
// Message() says why. Nothing here remembers what was asked for in place of what the chip
// holds: callers read the output again after every change.
//
// Threads: every call from any thread; changes take turns. Calls wait for the helper's answer
// (at most a few seconds).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qmon::helper {
class HelperCalls;
struct ClientResult;
} // namespace qmon::helper

namespace qmon::host {

struct FanOutput {
    std::string chip_key; // the chip's stable key
    int channel = 0;      // N of pwmN
};

// The helper's bus: $QMON_HELPER_BUS_ADDRESS when set and not empty, else "" (the system
// bus). Nothing when the machine is read under a test root ($QMON_SYSROOT) and no bus is
// named: the system bus's helper writes the real machine's fans, never a test's.
std::optional<std::string> HelperBusAddress();

class FanWriter {
public:
    // The library's writer, made at its first use on the bus HelperBusAddress() names.
    static FanWriter& Get();

    // Makes the connection to the helper on a bus address ("" the system bus).
    using Connect = std::function<std::unique_ptr<helper::HelperCalls>(const std::string&)>;

    // Without an address every change is refused. Without `connect` the helper's client
    // library connects.
    explicit FanWriter(std::optional<std::string> bus_address, Connect connect = {});
    ~FanWriter(); // releases every output still held
    FanWriter(const FanWriter&) = delete;
    FanWriter& operator=(const FanWriter&) = delete;

    // Puts the output under manual control (pwmN_enable 1), at the duty last asked for while
    // it was automatic if there is one, or gives it back to the chip's own automatic control.
    // A component status: 0 when done. When that duty is refused the output goes back under
    // the chip's control; when even that fails it is released, so the helper puts it back as
    // it found it (or at full speed), and Message() says both.
    std::int32_t WriteMode(const FanOutput& output, bool manual);

    // Sets the duty, 0-255 as the chip takes it. While the chip controls the output itself
    // the duty is kept (after the helper granted the output) and set when the output is
    // switched to manual. A component status: 0 when done.
    std::int32_t WriteDuty(const FanOutput& output, std::uint8_t duty);

    // Whether any of the outputs can be changed: the helper answers, offers one of them as
    // writable, and has not refused this program for want of authorisation. The helper is
    // asked again at most every few seconds.
    bool CanWrite(const std::vector<FanOutput>& outputs);

    // Why the last change was refused or the helper gave an output back on its own; "" when
    // the last change was done.
    std::string Message();

private:
    using Key = std::pair<std::string, int>;

    // Throws when there is no bus to ask.
    helper::HelperCalls& ClientLocked();
    // Claims the output and runs `body` (told whether the output was held before); a body
    // that fails on an output this call claimed gives it straight back. A lease the helper no
    // longer knows (it was restarted) is claimed again once.
    template <typename Body> std::int32_t ChangeLocked(const FanOutput& output, Body&& body);
    std::int32_t RefusedLocked(const helper::ClientResult& result);
    void TakeNoticesLocked();
    void SayLocked(const std::string& message);

    std::optional<std::string> address_;
    Connect connect_;
    std::mutex mutex_;
    std::unique_ptr<helper::HelperCalls> client_;
    std::map<Key, std::uint8_t> pending_duty_; // asked for while the chip was in control
    std::string message_;
    std::string said_; // the last message written to stderr
    bool unauthorised_ = false;
    std::optional<std::pair<std::chrono::steady_clock::time_point, bool>> probed_;
};

} // namespace qmon::host
