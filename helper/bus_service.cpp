/*
 * Serves the fan outputs over D-Bus from one sd-event loop that drives bus calls, ticks and stop
 * signals alike. C callbacks recover the object from their userdata and forward to its members,
 * which leave decisions to OutputService and turn its refusals into error replies. Calls that
 * change an output pass a rate check and then polkit, so waiting_ and left_ track clients that
 * disconnect before the answer. Notices from ticks, resume and shutdown go out as signals to the
 * lease owners.
 */
#include "helper/bus_service.h"

#include "helper/polkit_check.h"
#include "helper/protocol.h"
#include "helper/refusal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/signalfd.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

namespace qmon::helper {
namespace p = protocol;
namespace {

constexpr char kClaimKind = 'C';
constexpr char kDutyKind = 'D';
constexpr char kModeKind = 'M';

// Run registers each callback with this as userdata, so the cast gives back the same object.
BusService* Self(void* userdata) {
    return static_cast<BusService*>(userdata);
}

int ListOutputsCall(sd_bus_message* m, void* u, sd_bus_error*) {
    return Self(u)->OnListOutputs(m);
}
int ClaimCall(sd_bus_message* m, void* u, sd_bus_error*) {
    return Self(u)->OnChange(m, kClaimKind);
}
int SetDutyCall(sd_bus_message* m, void* u, sd_bus_error*) {
    return Self(u)->OnChange(m, kDutyKind);
}
int SetModeCall(sd_bus_message* m, void* u, sd_bus_error*) {
    return Self(u)->OnChange(m, kModeKind);
}
int HeartbeatCall(sd_bus_message* m, void* u, sd_bus_error*) {
    return Self(u)->OnHeartbeat(m);
}
int ReleaseCall(sd_bus_message* m, void* u, sd_bus_error*) {
    return Self(u)->OnRelease(m);
}

// Every method is open to unprivileged callers at the bus level; the service decides.
constexpr std::uint64_t kOpen = SD_BUS_VTABLE_UNPRIVILEGED;

// The names argument takes the inputs' and outputs' names as one string (see protocol.h),
// hence the empty output-names argument.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_NAMES(p::kListOutputs.name, p::kListOutputs.in_signature,
                             p::kListOutputs.names, p::kListOutputs.out_signature, ,
                             ListOutputsCall, kOpen),
    SD_BUS_METHOD_WITH_NAMES(p::kClaim.name, p::kClaim.in_signature, p::kClaim.names,
                             p::kClaim.out_signature, , ClaimCall, kOpen),
    SD_BUS_METHOD_WITH_NAMES(p::kSetDuty.name, p::kSetDuty.in_signature, p::kSetDuty.names,
                             p::kSetDuty.out_signature, , SetDutyCall, kOpen),
    SD_BUS_METHOD_WITH_NAMES(p::kSetMode.name, p::kSetMode.in_signature, p::kSetMode.names,
                             p::kSetMode.out_signature, , SetModeCall, kOpen),
    SD_BUS_METHOD_WITH_NAMES(p::kHeartbeat.name, p::kHeartbeat.in_signature, p::kHeartbeat.names,
                             p::kHeartbeat.out_signature, , HeartbeatCall, kOpen),
    SD_BUS_METHOD_WITH_NAMES(p::kRelease.name, p::kRelease.in_signature, p::kRelease.names,
                             p::kRelease.out_signature, , ReleaseCall, kOpen),
    SD_BUS_SIGNAL_WITH_NAMES(p::kReleasedSignal.name, p::kReleasedSignal.out_signature,
                             p::kReleasedSignal.names, 0),
    SD_BUS_SIGNAL_WITH_NAMES(p::kDutyRaisedSignal.name, p::kDutyRaisedSignal.out_signature,
                             p::kDutyRaisedSignal.names, 0),
    SD_BUS_VTABLE_END};

int OwnerChanged(sd_bus_message* m, void* u, sd_bus_error*) {
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) >= 0) {
        Self(u)->OnOwnerChanged(name, new_owner);
    }
    return 0;
}

int PrepareForSleep(sd_bus_message* m, void* u, sd_bus_error*) {
    // sd-bus stores a boolean as an int, so a C++ bool here would be too small.
    int sleeping = 0;
    if (sd_bus_message_read(m, "b", &sleeping) >= 0) {
        Self(u)->OnPrepareForSleep(sleeping != 0);
    }
    return 0;
}

int Tick(sd_event_source*, std::uint64_t, void* u) {
    Self(u)->OnTick();
    return 0;
}

// Runs from the event loop through a signalfd, not in a signal handler, so it may allocate and use
// the bus.
int StopSignal(sd_event_source*, const signalfd_siginfo* info, void* u) {
    Self(u)->OnStopSignal(static_cast<int>(info->ssi_signo));
    return 0;
}

int ReplyRefusal(sd_bus_message* m, const Refusal& r) {
    return sd_bus_reply_method_errorf(m, r.ErrorName(), "%s", r.what());
}

std::string Sender(sd_bus_message* m) {
    const char* s = sd_bus_message_get_sender(m);
    return s != nullptr ? s : "";
}

} // namespace

BusService::BusService(OutputService& outputs, BusOptions options)
    : outputs_(outputs), options_(std::move(options)) {}

// polkit_ was built on bus_, so it goes first. The flush then sends queued messages before the
// connection closes.
BusService::~BusService() {
    polkit_.reset();
    sd_bus_flush_close_unref(bus_);
    sd_event_unref(event_);
}

// r carries the first failure through the steps: later ones are skipped, the reply is still
// unreferenced, and a negative return makes sd-bus answer with an error.
int BusService::OnListOutputs(sd_bus_message* m) {
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) {
        r = sd_bus_message_open_container(reply, 'a', "(susb)");
    }
    for (const auto& o : outputs_.ListOutputs()) {
        if (r >= 0) {
            r = sd_bus_message_append(reply, "(susb)", o.chip.c_str(), o.channel, o.label.c_str(),
                                      o.writable ? 1 : 0);
        }
    }
    if (r >= 0) {
        r = sd_bus_message_close_container(reply);
    }
    if (r >= 0) {
        r = sd_bus_send(nullptr, reply, nullptr);
    }
    sd_bus_message_unref(reply);
    return r;
}

int BusService::OnChange(sd_bus_message* m, char kind) {
    const std::string sender = Sender(m);
    try {
        // Checked before polkit, so a call refused here starts no authorisation query.
        outputs_.CheckRate(sender, Clock::now());
    } catch (const Refusal& r) {
        return ReplyRefusal(m, r);
    }
    // Holds a reference for as long as the callback exists, since sd-bus may drop its own once
    // this handler returns.
    std::shared_ptr<sd_bus_message> call(sd_bus_message_ref(m), &sd_bus_message_unref);
    // Counted before Ask, so the callback finds its entry even if it runs at once.
    ++waiting_[sender];
    polkit_->Ask(sender, [this, call, kind, sender](bool allowed, const std::string& message) {
        // Read before the cleanup below, which may erase the mark. With two calls waiting when the
        // client leaves, the first answer lowers the count to 1 and keeps the mark, so the second
        // still sees it; the count then reaches 0 and both entries go.
        bool gone = left_.count(sender) != 0;
        if (--waiting_[sender] == 0) {
            waiting_.erase(sender);
            left_.erase(sender);
        }
        if (gone) {
            return; // no one to answer, and nothing to do for a client that left
        }
        if (!allowed) {
            sd_bus_reply_method_errorf(call.get(), p::errors::kNotAuthorized,
                                       "Fan control is not allowed: %s", message.c_str());
            return;
        }
        Execute(call.get(), kind, sender);
    });
    return 1;
}

// Carries out an authorised call and sends the reply itself, as it has no result to hand back to
// sd-bus. Refusals and standard exceptions become error replies here instead of escaping through
// the polkit callback.
void BusService::Execute(sd_bus_message* m, char kind, const std::string& sender) {
    try {
        // Taken afresh, as the polkit answer may come well after the call arrived.
        const auto now = Clock::now();
        // The strings read below point into the message and last only while it is referenced,
        // which the callback's shared pointer ensures.
        const char* text = nullptr;
        const char* lease = nullptr;
        std::uint32_t number = 0;
        if (kind == kClaimKind) {
            if (sd_bus_message_read(m, "su", &text, &number) < 0) {
                throw Refusal(p::errors::kInvalidArgument, "Claim takes a chip and a channel");
            }
            const std::string id = outputs_.Claim(sender, text, number, now);
            sd_bus_reply_method_return(m, "s", id.c_str());
            return;
        }
        if (kind == kDutyKind) {
            if (sd_bus_message_read(m, "su", &lease, &number) < 0) {
                throw Refusal(p::errors::kInvalidArgument, "SetDuty takes a lease and a duty");
            }
            outputs_.SetDuty(sender, lease, number, now);
        } else {
            if (sd_bus_message_read(m, "ss", &lease, &text) < 0) {
                throw Refusal(p::errors::kInvalidArgument, "SetMode takes a lease and a mode");
            }
            outputs_.SetMode(sender, lease, text, now);
        }
        sd_bus_reply_method_return(m, "");
    } catch (const Refusal& r) {
        ReplyRefusal(m, r);
    } catch (const std::exception& e) {
        sd_bus_reply_method_errorf(m, SD_BUS_ERROR_FAILED, "%s", e.what());
    }
}

int BusService::OnHeartbeat(sd_bus_message* m) {
    const char* lease = nullptr;
    int r = sd_bus_message_read(m, "s", &lease);
    if (r < 0) {
        return r;
    }
    try {
        outputs_.Heartbeat(Sender(m), lease, Clock::now());
    } catch (const Refusal& e) {
        return ReplyRefusal(m, e);
    }
    return sd_bus_reply_method_return(m, "");
}

// Release is checked against the lease's owner, not polkit: it only ever puts an output
// back as it was, and a client that lost its authorisation must still be able to do that.
int BusService::OnRelease(sd_bus_message* m) {
    const char* lease = nullptr;
    int r = sd_bus_message_read(m, "s", &lease);
    if (r < 0) {
        return r;
    }
    try {
        outputs_.Release(Sender(m), lease);
    } catch (const Refusal& e) {
        return ReplyRefusal(m, e);
    }
    return sd_bus_reply_method_return(m, "");
}

// Acts only when a unique name such as ":1.42" disappears, which shows as an empty new owner.
// Well-known names and new connections are ignored, since clients are tracked by their unique
// sender names.
void BusService::OnOwnerChanged(const std::string& name, const std::string& new_owner) {
    if (!new_owner.empty() || name.empty() || name[0] != ':') {
        return;
    }
    // Marked only while calls wait, because the last answer is what clears the mark; without a
    // waiting call it would stay for good.
    if (waiting_.count(name) != 0) {
        left_.insert(name);
    }
    outputs_.OwnerVanished(name);
}

// logind sends true before suspend and false after resume; only the latter leads to work here.
void BusService::OnPrepareForSleep(bool sleeping) {
    if (!sleeping) {
        Send(outputs_.Resumed(Clock::now()));
    }
}

void BusService::OnTick() {
    Send(outputs_.Tick(Clock::now()));
    // An sd-event timer is one-shot, so it needs a new time and has to be enabled again after each
    // tick.
    const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(options_.tick);
    sd_event_source_set_time_relative(tick_, static_cast<std::uint64_t>(usec.count()));
    sd_event_source_set_enabled(tick_, SD_EVENT_ONESHOT);
}

void BusService::OnStopSignal(int signal) {
    Send(outputs_.ReleaseAll(std::string("the helper is stopping (") + strsignal(signal) + ")"));
    sd_event_exit(event_, 0);
}

// Each notice goes only to the owner of its lease, through the message's destination. A failure
// drops that one notice and the loop goes on with the next.
void BusService::Send(const std::vector<Notice>& notices) {
    for (const auto& n : notices) {
        sd_bus_message* m = nullptr;
        const bool released = n.kind == Notice::Kind::Released;
        const auto& member = released ? p::kReleasedSignal : p::kDutyRaisedSignal;
        int r = sd_bus_message_new_signal(bus_, &m, p::kObjectPath, p::kInterface, member.name);
        if (r >= 0) {
            r = released
                    ? sd_bus_message_append(m, "ss", n.lease.c_str(), n.reason.c_str())
                    : sd_bus_message_append(m, "sus", n.lease.c_str(),
                                            static_cast<std::uint32_t>(n.duty), n.reason.c_str());
        }
        if (r >= 0) {
            r = sd_bus_message_set_destination(m, n.owner.c_str());
        }
        if (r >= 0) {
            sd_bus_send(bus_, m, nullptr);
        }
        sd_bus_message_unref(m);
    }
}

int BusService::Run() {
    sigset_t stop;
    sigemptyset(&stop);
    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        sigaddset(&stop, s);
    }
    // sd-event takes these signals through a signalfd, which needs them blocked; otherwise their
    // default action would end the process with outputs still claimed.
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    int r = sd_event_new(&event_);
    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        if (r >= 0) {
            r = sd_event_add_signal(event_, nullptr, s, &StopSignal, this);
        }
    }
    // An empty address means the system bus. Any other is set up by hand and must be marked as a
    // bus client before the start, so that the connection says Hello and gets a unique name.
    if (r >= 0 && options_.address.empty()) {
        r = sd_bus_open_system(&bus_);
    } else if (r >= 0) {
        r = sd_bus_new(&bus_);
        if (r >= 0) {
            r = sd_bus_set_address(bus_, options_.address.c_str());
        }
        if (r >= 0) {
            r = sd_bus_set_bus_client(bus_, 1);
        }
        if (r >= 0) {
            r = sd_bus_start(bus_);
        }
    }
    if (r >= 0) {
        // Losing the bus ends the loop, so the release after it still runs.
        r = sd_bus_set_exit_on_disconnect(bus_, 1);
    }
    if (r >= 0) {
        r = sd_bus_attach_event(bus_, event_, SD_EVENT_PRIORITY_NORMAL);
    }
    if (r >= 0) {
        polkit_ = std::make_unique<PolkitCheck>(bus_);
        r = sd_bus_add_object_vtable(bus_, nullptr, p::kObjectPath, p::kInterface, kVtable, this);
    }
    if (r >= 0) {
        r = sd_bus_match_signal(bus_, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "NameOwnerChanged", &OwnerChanged, this);
    }
    if (r >= 0) {
        r = sd_bus_match_signal(bus_, nullptr, "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "PrepareForSleep",
                                &PrepareForSleep, this);
    }
    const auto tick_usec = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(options_.tick).count());
    sd_event_source* tick = nullptr;
    if (r >= 0) {
        r = sd_event_add_time_relative(event_, &tick, CLOCK_MONOTONIC, tick_usec, 0, &Tick, this);
    }
    if (r >= 0) {
        // Requested after the object and the matches are registered, so a client that finds the
        // name can be served. Calls that arrive from now on wait until the loop starts.
        r = sd_bus_request_name(bus_, p::kBusName, 0);
        if (r == -EEXIST || r == -EALREADY) {
            // Another helper serves: its outputs are its own to give back.
            std::fprintf(stderr, "qmon-helper: %s is already served\n", p::kBusName);
            sd_event_source_unref(tick);
            return 1;
        }
    }
    // Outputs a previous run left claimed are given back before any call is served, also
    // when the bus cannot be reached.
    outputs_.RestoreAfterCrash();
    if (r < 0) {
        std::fprintf(stderr, "qmon-helper: cannot serve on the bus: %s\n", std::strerror(-r));
        sd_event_source_unref(tick);
        return 1;
    }
    // OnTick rearms the timer through this member, so it has to be set before the loop starts.
    tick_ = tick;
    r = sd_event_loop(event_);
    // Whatever ended the loop, no output stays claimed.
    Send(outputs_.ReleaseAll("the helper is stopping"));
    // Sending may only queue a message, so the last signals are pushed out here before Run
    // returns.
    sd_bus_flush(bus_);
    tick_ = sd_event_source_unref(tick_);
    // A loop error becomes exit status 1; otherwise the loop's exit code is passed on, which is 0
    // after a stop signal.
    return r < 0 ? 1 : r;
}

} // namespace qmon::helper
