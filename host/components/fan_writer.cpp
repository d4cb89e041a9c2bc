/*
 * Carries fan mode and duty changes to the privileged helper and turns its answers into component
 * statuses. WriteMode and WriteDuty take the mutex, handle the helper's notices and go through
 * ChangeLocked, which claims the output, runs the change and settles the claim by its outcome. A
 * duty refused because the chip is in control waits in pending_duty_ until WriteMode switches that
 * output to manual. CanWrite answers from a short-lived cached probe, which changes refresh as
 * well. Methods ending in Locked expect the caller to hold mutex_.
 */
#include "host/components/fan_writer.h"

#include "components/component_status.h"
#include "helper/client/helper_client.h"
#include "host/components/host_board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace qmon::host {
namespace {

using helper::ClientResult;

// How long an answer about whether the outputs can be written holds.
constexpr std::chrono::seconds kProbeLifetime{3};

std::string Explained(const ClientResult& r) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (r.error_name.rfind("org.qmon.Helper1.Client.", 0) == 0) {
        return r.message; // says itself that the helper cannot be reached
    }
    if (r.Unreachable()) {
        return "The fan helper qmon-helper cannot be reached (is it installed?): " + r.message;
    }
    return "The fan helper refused the change: " + r.message;
}

} // namespace

std::optional<std::string> HelperBusAddress() {
    const char* address = std::getenv("QMON_HELPER_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return std::string(address);
    }
    if (!HostRoot().empty()) {
        return std::nullopt;
    }
    return std::string();
}

FanWriter& FanWriter::Get() {
    // The address is worked out once, at first use; changing the environment afterwards does not
    // move the writer to another bus.
    static FanWriter writer(HelperBusAddress());
    return writer;
}

FanWriter::FanWriter(std::optional<std::string> bus_address, Connect connect)
    : address_(std::move(bus_address)), connect_(std::move(connect)) {
    if (!connect_) {
        connect_ = [](const std::string& address) -> std::unique_ptr<helper::HelperCalls> {
            return std::make_unique<helper::HelperClient>(address);
        };
    }
}

// Defined here because destroying client_ needs the complete HelperCalls type, which the header
// only declares.
FanWriter::~FanWriter() = default;

helper::HelperCalls& FanWriter::ClientLocked() {
    if (!client_) {
        if (!address_) {
            throw std::runtime_error(
                "the machine is read under a test root ($QMON_SYSROOT) and no fan helper bus is "
                "named ($QMON_HELPER_BUS_ADDRESS): its fans are never written");
        }
        // If connecting throws, client_ stays null and the next call tries again.
        client_ = connect_(*address_);
    }
    return *client_;
}

// message_ is replaced every time, but stderr gets a line only when the text differs from the last
// one printed. Clearing the message leaves said_ alone, so the same refusal after a success is not
// printed a second time.
void FanWriter::SayLocked(const std::string& message) {
    message_ = message;
    if (!message.empty() && message != said_) {
        std::fprintf(stderr, "qmon host board: fan control: %s\n", message.c_str());
        said_ = message;
    }
}

// A missing authorisation is remembered until some change succeeds, and it makes CanWrite answer
// false. An unreachable helper only stores a negative probe, which expires. Other refusals, such
// as a rejected value, leave the probe as it was, since they say nothing about whether writing
// works in general.
std::int32_t FanWriter::RefusedLocked(const ClientResult& result) {
    if (result.NotAuthorized()) {
        unauthorised_ = true;
    }
    if (result.Unreachable() || unauthorised_) {
        probed_ = {std::chrono::steady_clock::now(), false};
    }
    SayLocked(Explained(result));
    return QMON_STATUS_NOT_PERMITTED;
}

// Runs before each change or question, so that claims lost in the meantime are known first. With
// several notices waiting, the last one is what Message() shows.
void FanWriter::TakeNoticesLocked() {
    if (!client_) {
        return;
    }
    for (const std::string& reason : client_->TakeNotices()) {
        SayLocked(reason);
    }
    // A duty kept for an output the helper gave back is not applied to it later.
    std::erase_if(pending_duty_, [&](const auto& entry) {
        return !client_->Holds(entry.first.first, static_cast<unsigned>(entry.first.second));
    });
}

template <typename Body>
std::int32_t FanWriter::ChangeLocked(const FanOutput& output, Body&& body) {
    helper::HelperCalls& client = ClientLocked();
    const auto channel = static_cast<unsigned>(output.channel);
    for (int attempt = 0;; ++attempt) {
        // Has to be read before Claim, because afterwards an output taken by this call looks the
        // same as one held all along. The failure path below depends on the difference: only a
        // fresh claim is given back, while an output held earlier stays claimed.
        const bool held = client.Holds(output.chip_key, channel);
        ClientResult r = client.Claim(output.chip_key, channel);
        if (!r.Ok()) {
            return RefusedLocked(r);
        }
        r = body(client, held);
        if (r.Ok()) {
            unauthorised_ = false;
            probed_ = {std::chrono::steady_clock::now(), true};
            SayLocked("");
            return 0;
        }
        // Retried only on the first attempt, so a helper that keeps disowning the lease ends in a
        // refusal instead of an endless loop.
        if (held && attempt == 0 && r.UnknownLease()) {
            client.Release(output.chip_key, channel); // forgets the stale lease
            continue;
        }
        if (!held) {
            // Puts back whatever the body changed: the output is as it was before this call.
            client.Release(output.chip_key, channel);
        }
        return RefusedLocked(r);
    }
}

std::int32_t FanWriter::WriteMode(const FanOutput& output, bool manual) {
    std::lock_guard lock(mutex_);
    try {
        TakeNoticesLocked();
        const Key key{output.chip_key, output.channel};
        const auto channel = static_cast<unsigned>(output.channel);
        return ChangeLocked(output, [&](helper::HelperCalls& client, bool held) {
            ClientResult r = client.SetMode(output.chip_key, channel, manual);
            const auto pending = pending_duty_.find(key);
            // The mode answer is final when it failed, when the chip takes over, or when no duty
            // is waiting. Otherwise the kept duty follows: after WriteDuty(128) under automatic
            // control, switching to manual sends the mode first and then 128, since a duty sent
            // before the mode would be refused again.
            if (!r.Ok() || !manual || pending == pending_duty_.end()) {
                return r;
            }
            r = client.SetDuty(output.chip_key, channel, pending->second);
            if (!r.Ok()) {
                if (!held) {
                    return r; // released by ChangeLocked: the helper puts it back
                }
                // Back to the chip's control, where the output was (a duty is kept only
                // while it is).
                const ClientResult back = client.SetMode(output.chip_key, channel, false);
                if (!back.Ok()) {
                    // Never left in manual mode at a duty nobody chose: given back, the helper
                    // restores it as it found it, else runs it at full speed (and does so on
                    // its own once the heartbeat stops, should the release not reach it).
                    client.Release(output.chip_key, channel);
                    r.message += "; it could not be handed back to the chip's control either (" +
                                 back.message +
                                 "), so it was given back to the helper to put back as found";
                }
                return r;
            }
            // Dropped only once the helper accepted it. After a refusal the duty stays for the
            // next switch to manual, as long as the output is still held.
            pending_duty_.erase(pending);
            return r;
        });
    } catch (const std::exception& e) {
        // The lock is taken outside the try block, so it is still held here, as SayLocked
        // requires.
        SayLocked(std::string("The fan helper could not be asked: ") + e.what());
        return QMON_STATUS_NOT_PERMITTED;
    }
}

std::int32_t FanWriter::WriteDuty(const FanOutput& output, std::uint8_t duty) {
    std::lock_guard lock(mutex_);
    try {
        TakeNoticesLocked();
        const Key key{output.chip_key, output.channel};
        const auto channel = static_cast<unsigned>(output.channel);
        return ChangeLocked(output, [&](helper::HelperCalls& client, bool) {
            ClientResult r = client.SetDuty(output.chip_key, channel, duty);
            // Being in automatic mode is not reported as a failure; the duty is kept instead. Each
            // key has one entry, so asking for 100 and then 150 leaves only 150 for WriteMode to
            // send.
            if (r.WrongMode()) {
                pending_duty_[key] = duty;
                return ClientResult{};
            }
            // The chip now has a newer duty; a kept one would otherwise overwrite it at the next
            // switch to manual.
            if (r.Ok()) {
                pending_duty_.erase(key);
            }
            return r;
        });
    } catch (const std::exception& e) {
        SayLocked(std::string("The fan helper could not be asked: ") + e.what());
        return QMON_STATUS_NOT_PERMITTED;
    }
}

bool FanWriter::CanWrite(const std::vector<FanOutput>& outputs) {
    std::lock_guard lock(mutex_);
    try {
        TakeNoticesLocked();
        const auto now = std::chrono::steady_clock::now();
        // Comes before the cached probe, because listing outputs could succeed for a program that
        // may not change them. Only a successful change clears the flag.
        if (unauthorised_) {
            return false;
        }
        if (probed_ && now - probed_->first < kProbeLifetime) {
            return probed_->second;
        }
        std::vector<helper::HelperCalls::ListedOutput> listed;
        const ClientResult r = ClientLocked().ListOutputs(listed);
        const bool writable = std::any_of(listed.begin(), listed.end(), [&](const auto& l) {
            // A negative channel is ruled out before the cast, which would turn it into a large
            // unsigned number.
            return l.writable && std::any_of(outputs.begin(), outputs.end(), [&](const auto& o) {
                       return o.chip_key == l.chip && o.channel >= 0 &&
                              static_cast<unsigned>(o.channel) == l.channel;
                   });
        });
        // Stored even when the listing failed, so a helper in trouble is not asked on every call.
        // If the question throws, nothing is stored and the next call asks again.
        probed_ = {now, writable};
        if (!r.Ok()) {
            SayLocked(Explained(r));
        } else if (!writable) {
            SayLocked("The fan helper offers none of this machine's fan outputs for writing");
        }
        return writable;
    } catch (const std::exception& e) {
        SayLocked(std::string("The fan helper could not be asked: ") + e.what());
        return false;
    }
}

std::string FanWriter::Message() {
    std::lock_guard lock(mutex_);
    try {
        // Lets an output the helper gave back by itself show up in the message even when no change
        // was tried since.
        TakeNoticesLocked();
    } catch (const std::exception&) {
        // The message as it stands.
    }
    return message_;
}

} // namespace qmon::host
