/*
 * Turns fan requests into blocking D-Bus calls to the helper and keeps the lease that the helper
 * handed out for an output. Callers and the heartbeat thread share one connection, one lease map
 * and one notice list under a single mutex; methods ending in Locked expect it to be held. A call
 * connects on demand, waits for its reply, then drains queued signals, which can remove leases.
 * Claim has to succeed before SetDuty, SetMode or Release, because these send the stored lease
 * instead of chip and channel.
 */
#include "helper/client/helper_client.h"

#include "helper/protocol.h"

#include <cstring>
#include <string_view>
#include <systemd/sd-bus.h>

namespace qmon::helper {
namespace p = protocol;
namespace {

// Five seconds. The mutex stays locked during a call, so another thread may wait this long behind
// a helper that does not answer.
constexpr std::uint64_t kCallTimeoutUsec = 5'000'000;
constexpr char kNotConnected[] = "org.qmon.Helper1.Client.NotConnected";
constexpr char kNotClaimed[] = "org.qmon.Helper1.Client.NotClaimed";

// The helper's signals name a lease first, then (DutyRaised) the duty, then why.
int OnSignal(sd_bus_message* m, void* userdata, sd_bus_error*) {
    // ConnectLocked registers notices_ as userdata. The handler runs inside sd_bus_process with
    // the mutex already held, so it must not lock again.
    auto* notices = static_cast<std::vector<HelperClient::Notice>*>(userdata);
    const char* lease = nullptr;
    const char* reason = nullptr;
    std::uint32_t duty = 0;
    const char* member = sd_bus_message_get_member(m);
    const bool released = member != nullptr && std::strcmp(member, p::kReleasedSignal.name) == 0;
    int r = sd_bus_message_read_basic(m, 's', &lease);
    // Arguments have to be read in order: a Released signal goes from lease straight to reason,
    // while for the other signal the duty must be consumed before the reason can be read.
    if (r >= 0 && !released) {
        r = sd_bus_message_read_basic(m, 'u', &duty);
    }
    if (r >= 0) {
        r = sd_bus_message_read_basic(m, 's', &reason);
    }
    if (r >= 0 && reason != nullptr && lease != nullptr) {
        notices->push_back({lease, released, reason});
    }
    return 0;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// Works by prefix: this client's own errors and the bus's standard ones count. NotClaimed matches
// as well, since LeaseLocked answers it without asking the helper.
bool ClientResult::Unreachable() const {
    return StartsWith(error_name, "org.qmon.Helper1.Client.") ||
           StartsWith(error_name, "org.freedesktop.DBus.Error.");
}

bool ClientResult::NotAuthorized() const {
    return error_name == p::errors::kNotAuthorized;
}

bool ClientResult::WrongMode() const {
    return error_name == p::errors::kWrongMode;
}

bool ClientResult::UnknownLease() const {
    return error_name == p::errors::kUnknownLease;
}

// The thread starts in the initialiser list; beater_ is declared last in the class, so the mutex,
// map and flag it uses already exist by then.
HelperClient::HelperClient(std::string address, std::chrono::milliseconds beat)
    : address_(std::move(address)), beat_(beat), beater_([this] { BeatLoop(); }) {}

// The flag is set under the lock so that the beat thread cannot miss it between testing and
// sleeping. The lock is dropped before join, because the thread needs it to leave its wait.
HelperClient::~HelperClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    beater_.join();
    std::lock_guard lock(mutex_);
    // A copy, because CallLocked can change leases_ during the loop: through a Released signal, or
    // a reconnect that clears the map.
    const auto held = leases_;
    for (const auto& [output, lease] : held) {
        CallLocked(p::kRelease.name, "s", lease, {}, 0, nullptr);
    }
    leases_.clear();
    sd_bus_flush_close_unref(bus_);
}

// Returns at once on an open connection, otherwise builds a new one. On false, failure holds the
// error and bus_ is null.
bool HelperClient::ConnectLocked(ClientResult& failure) {
    if (bus_ != nullptr && sd_bus_is_open(bus_) > 0) {
        return true;
    }
    // A lost connection lost its leases too: the helper gave them back when it saw us go.
    bus_ = sd_bus_flush_close_unref(bus_);
    leases_.clear();
    int r = 0;
    if (address_.empty()) {
        r = sd_bus_open_system(&bus_);
    } else {
        r = sd_bus_new(&bus_);
        if (r >= 0) {
            r = sd_bus_set_address(bus_, address_.c_str());
        }
        if (r >= 0) {
            r = sd_bus_set_bus_client(bus_, 1);
        }
        if (r >= 0) {
            r = sd_bus_start(bus_);
        }
    }
    if (r >= 0) {
        // Subscribes anew on each connection, as matches end with the old one. No slot is kept, so
        // the match lives as long as bus_.
        r = sd_bus_match_signal(bus_, nullptr, p::kBusName, p::kObjectPath, p::kInterface, nullptr,
                                &OnSignal, &notices_);
    }
    if (r < 0) {
        bus_ = sd_bus_flush_close_unref(bus_);
        failure = {kNotConnected,
                   std::string("The fan helper cannot be reached: ") + std::strerror(-r)};
        return false;
    }
    return true;
}

// The signature picks the arguments: "s" sends text, "su" text and number, "ss" both texts;
// another value sends none. SetDuty with duty 120 thus arrives here as "su", the lease and 120.
// text must not refer into leases_, which ConnectLocked may clear before the message is built.
ClientResult HelperClient::CallLocked(const char* member, const char* signature,
                                      const std::string& text, const std::string& text2,
                                      unsigned number, std::string* lease_out) {
    ClientResult result;
    if (!ConnectLocked(result)) {
        return result;
    }
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(bus_, &call, p::kBusName, p::kObjectPath, p::kInterface,
                                           member);
    const std::string sig = signature;
    if (r >= 0 && sig == "s") {
        r = sd_bus_message_append(call, "s", text.c_str());
    } else if (r >= 0 && sig == "su") {
        r = sd_bus_message_append(call, "su", text.c_str(), number);
    } else if (r >= 0 && sig == "ss") {
        r = sd_bus_message_append(call, "ss", text.c_str(), text2.c_str());
    }
    if (r >= 0) {
        r = sd_bus_call(bus_, call, kCallTimeoutUsec, &error, &reply);
    }
    if (r < 0) {
        result.error_name = error.name != nullptr ? error.name : kNotConnected;
        result.message = error.message != nullptr ? error.message : std::strerror(-r);
    } else if (lease_out != nullptr) {
        const char* lease = nullptr;
        if (sd_bus_message_read(reply, "s", &lease) >= 0 && lease != nullptr) {
            *lease_out = lease;
        }
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    // Signals that came in while waiting for the reply were queued by sd_bus_call; they are
    // handled now so that leases_ is current when the caller goes on.
    ProcessLocked();
    return result;
}

void HelperClient::ProcessLocked() {
    if (bus_ == nullptr) {
        return;
    }
    // Entries before this index were applied to leases_ earlier and are merely waiting for
    // TakeNotices.
    const std::size_t seen = notices_.size();
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    // An output the helper gave back on its own is no longer held.
    for (std::size_t i = seen; i < notices_.size(); ++i) {
        if (!notices_[i].released) {
            continue;
        }
        std::erase_if(leases_, [&](const auto& held) { return held.second == notices_[i].lease; });
    }
}

// Returns a copy, so the lease outlives an erase or clear of the map during the following call.
std::optional<std::string> HelperClient::LeaseLocked(const Output& output, ClientResult& failure) {
    const auto it = leases_.find(output);
    if (it == leases_.end()) {
        failure = {kNotClaimed, "This fan output is not claimed"};
        return std::nullopt;
    }
    return it->second;
}

ClientResult HelperClient::Claim(const std::string& chip, unsigned channel) {
    std::lock_guard lock(mutex_);
    if (leases_.count({chip, channel}) != 0) {
        return {};
    }
    std::string lease;
    ClientResult r = CallLocked(p::kClaim.name, "su", chip, {}, channel, &lease);
    if (r.Ok()) {
        leases_[{chip, channel}] = lease;
    }
    return r;
}

ClientResult HelperClient::SetDuty(const std::string& chip, unsigned channel, unsigned duty) {
    std::lock_guard lock(mutex_);
    ClientResult failure;
    const auto lease = LeaseLocked({chip, channel}, failure);
    return lease ? CallLocked(p::kSetDuty.name, "su", *lease, {}, duty, nullptr) : failure;
}

ClientResult HelperClient::SetMode(const std::string& chip, unsigned channel, bool manual) {
    std::lock_guard lock(mutex_);
    ClientResult failure;
    const auto lease = LeaseLocked({chip, channel}, failure);
    const std::string mode(manual ? p::kModeManual : p::kModeAuto);
    return lease ? CallLocked(p::kSetMode.name, "ss", *lease, mode, 0, nullptr) : failure;
}

ClientResult HelperClient::Release(const std::string& chip, unsigned channel) {
    std::lock_guard lock(mutex_);
    ClientResult failure;
    const auto lease = LeaseLocked({chip, channel}, failure);
    if (!lease) {
        return failure;
    }
    leases_.erase({chip, channel});
    return CallLocked(p::kRelease.name, "s", *lease, {}, 0, nullptr);
}

bool HelperClient::Holds(const std::string& chip, unsigned channel) {
    std::lock_guard lock(mutex_);
    ProcessLocked();
    return leases_.count({chip, channel}) != 0;
}

ClientResult HelperClient::ListOutputs(std::vector<ListedOutput>& outputs) {
    std::lock_guard lock(mutex_);
    outputs.clear();
    ClientResult result;
    if (!ConnectLocked(result)) {
        return result;
    }
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(bus_, &call, p::kBusName, p::kObjectPath, p::kInterface,
                                           p::kListOutputs.name);
    if (r >= 0) {
        r = sd_bus_call(bus_, call, kCallTimeoutUsec, &error, &reply);
    }
    if (r >= 0) {
        r = sd_bus_message_enter_container(reply, 'a', "(susb)");
    }
    // sd_bus_message_read returns 0 at the end of the array and a negative value on a bad entry;
    // the latter discards the entries read so far.
    while (r >= 0) {
        const char* chip = nullptr;
        std::uint32_t channel = 0;
        const char* label = nullptr;
        int writable = 0;
        r = sd_bus_message_read(reply, "(susb)", &chip, &channel, &label, &writable);
        if (r <= 0) {
            break;
        }
        outputs.push_back({chip, channel, label, writable != 0});
    }
    if (r < 0) {
        outputs.clear();
        result.error_name = error.name != nullptr ? error.name : kNotConnected;
        result.message = error.message != nullptr ? error.message : std::strerror(-r);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    ProcessLocked();
    return result;
}

std::vector<std::string> HelperClient::TakeNotices() {
    std::lock_guard lock(mutex_);
    ProcessLocked();
    std::vector<std::string> reasons;
    for (const auto& n : notices_) {
        reasons.push_back(n.reason);
    }
    notices_.clear();
    return reasons;
}

void HelperClient::BeatLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // wait_for unlocks the mutex while sleeping, which lets other calls in; it ends after one
        // beat or once stopping_ is set.
        wake_.wait_for(lock, beat_, [this] { return stopping_; });
        if (stopping_) {
            break;
        }
        // A copy: a call may learn that the helper gave an output back.
        const auto held = leases_;
        for (const auto& [output, lease] : held) {
            CallLocked(p::kHeartbeat.name, "s", lease, {}, 0, nullptr);
        }
    }
}

} // namespace qmon::helper
