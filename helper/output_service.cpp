/*
 * Lends fan outputs to bus clients under leases and puts them back afterwards. Claim records an
 * output's duty and mode in leases_ and on disk before anything is written to it; SetMode and
 * SetDuty then change it, and GiveBack is the common way out for Release, a vanished owner, Tick,
 * Resumed and ReleaseAll. Tick has to be called regularly with the current time, since it alone
 * notices missing heartbeats, changed modes and standing fans. Client errors are thrown as
 * Refusal. There is no locking here, so calls must not overlap.
 */
#include "helper/output_service.h"

#include "helper/protocol.h"
#include "helper/refusal.h"
#include "helper/restore.h"
#include "host/hwmon/chips.h"
#include "platform/error.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/random.h>

namespace qmon::helper {
namespace errors = protocol::errors;
namespace {

std::string NewLeaseId() {
    unsigned char bytes[16];
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so it is
    // repeated until the buffer is full; other errors refuse the claim before a lease exists.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Refusal(errors::kWriteFailed, "no random numbers for a lease");
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

// The channels N for which the chip directory holds a regular file pwmN, in order.
std::vector<unsigned> Channels(const std::string& dir) {
    std::vector<unsigned> channels;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return channels;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        // Accepts "pwm" plus one to four digits without a leading zero, so "pwm1" passes and
        // "pwm01" or "pwm1_enable" does not. The length limit also keeps the stoul below in range,
        // at 9999 or less.
        if (name.size() < 4 || name.size() > 7 || name.substr(0, 3) != "pwm" || name[3] == '0' ||
            !std::all_of(name.begin() + 3, name.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const auto channel = static_cast<unsigned>(std::stoul(std::string(name.substr(3))));
        if (PwmOutput(dir, channel).Exists()) {
            channels.push_back(channel);
        }
    }
    ::closedir(d);
    std::sort(channels.begin(), channels.end());
    return channels;
}

std::string Quoted(std::string_view text) {
    // Only for messages: what a caller sent, cut to a readable length. The cut never splits a
    // UTF-8 sequence, so that the message stays a valid bus string.
    constexpr std::size_t kMax = 80;
    std::size_t cut = std::min(kMax, text.size());
    // Steps back while the first byte left out is a continuation byte. A three-byte character at
    // bytes 79 to 81 moves the cut from 80 to 79, so it is dropped whole.
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    std::string out = "\"" + std::string(text.substr(0, cut));
    return out + (cut < text.size() ? "...\"" : "\"");
}

std::string OutputName(const SavedOutput& s) {
    return s.chip + " " + "pwm" + std::to_string(s.channel);
}

} // namespace

OutputService::OutputService(ServiceOptions options, LogFunction log)
    : options_(std::move(options)), log_(std::move(log)),
      saved_file_(options_.root + "/run/qmon/outputs") {}

std::string OutputService::ChipDir(const std::string& chip) const {
    for (const auto& c : host::ListHwmonChips(options_.root)) {
        if (c.key == chip) {
            return c.dir;
        }
    }
    return {};
}

std::vector<OutputInfo> OutputService::ListOutputs() const {
    std::vector<OutputInfo> outputs;
    for (const auto& chip : host::ListHwmonChips(options_.root)) {
        for (const unsigned channel : Channels(chip.dir)) {
            const PwmOutput output(chip.dir, channel);
            OutputInfo info;
            info.chip = chip.key;
            info.channel = channel;
            info.label = output.ReadFanLabel().value_or("pwm" + std::to_string(channel));
            info.writable = output.Writable();
            outputs.push_back(std::move(info));
        }
    }
    return outputs;
}

// A token bucket per owner. A new owner starts with burst tokens and a change costs one; time adds
// writes_per_second tokens per second, up to burst. At 10 per second, 0.25 s adds 2.5 tokens. A
// refused change costs nothing, and its elapsed time is still credited.
void OutputService::CheckRate(const std::string& owner, Clock::time_point now) {
    auto [it, added] = buckets_.try_emplace(owner, Bucket{options_.burst, now});
    Bucket& b = it->second;
    if (!added) {
        const std::chrono::duration<double> elapsed = now - b.last;
        b.tokens =
            std::min(options_.burst, b.tokens + elapsed.count() * options_.writes_per_second);
        b.last = now;
    }
    if (b.tokens < 1.0) {
        throw Refusal(errors::kRateLimited,
                      "Too many changes: at most " +
                          std::to_string(static_cast<int>(options_.writes_per_second)) +
                          " per second");
    }
    b.tokens -= 1.0;
}

// Checks go from existence to claim state to access, then the present duty and mode are read.
// Nothing is written to the chip here. An output whose settings cannot be read is refused, as it
// could not be put back later.
std::string OutputService::Claim(const std::string& owner, const std::string& chip,
                                 unsigned channel, Clock::time_point now) {
    const std::string dir = ChipDir(chip);
    if (dir.empty()) {
        throw Refusal(errors::kUnknownOutput, "There is no fan chip " + Quoted(chip));
    }
    const PwmOutput output(dir, channel);
    if (channel == 0 || !output.Exists()) {
        throw Refusal(errors::kUnknownOutput,
                      "Chip " + Quoted(chip) + " has no fan output " + std::to_string(channel));
    }
    for (const auto& [id, l] : leases_) {
        if (l.saved.chip == chip && l.saved.channel == channel) {
            throw Refusal(errors::kBusy, "Fan output " + std::to_string(channel) + " of " +
                                             Quoted(chip) + " is already claimed");
        }
    }
    if (!output.Writable()) {
        throw Refusal(errors::kNotWritable, "Fan output " + std::to_string(channel) + " of " +
                                                Quoted(chip) + " cannot be written on this chip");
    }
    SavedOutput saved;
    saved.chip = chip;
    saved.channel = channel;
    const auto duty = output.ReadDuty();
    if (!duty || *duty < 0 || *duty > 255) {
        throw Refusal(errors::kNotWritable, "The duty of fan output " + std::to_string(channel) +
                                                " of " + Quoted(chip) + " cannot be read");
    }
    saved.duty = *duty;
    if (output.HasEnable()) {
        const auto enable = output.ReadEnable();
        if (!enable || *enable < 0 || *enable > 255) {
            throw Refusal(errors::kNotWritable, "The mode of fan output " +
                                                    std::to_string(channel) + " of " +
                                                    Quoted(chip) + " cannot be read");
        }
        saved.enable = *enable;
    }
    const std::string id = NewLeaseId();
    // Untouched until the first SetMode or SetDuty: Tick then checks neither mode nor fan, and
    // Reapply writes nothing. Both times start now, so the heartbeat timeout runs from the claim.
    Lease lease{owner, saved, output, Mode::Untouched, 0, 0, now, now, false, false};
    // A fan that stands still or has no readable speed now is exempt from Tick's standstill check
    // for the whole lease.
    lease.fan_was_turning = output.ReadFanRpm().value_or(0) > 0;
    leases_.emplace(id, std::move(lease));
    try {
        // The lease has to be in leases_ first, because StoreSaved writes the list from there. If
        // storing fails, the lease is taken out again, so the client gets no lease whose old
        // settings are not on disk.
        StoreSaved();
    } catch (const Error& e) {
        leases_.erase(id);
        throw Refusal(errors::kWriteFailed,
                      "The output's settings could not be saved before changing it: " +
                          std::string(e.what()));
    }
    log_("claimed " + OutputName(saved) + " for " + owner + " (duty " + std::to_string(saved.duty) +
         ", mode " + (saved.enable ? std::to_string(*saved.enable) : std::string("none")) + ")");
    return id;
}

// The one gate for client access to a lease. An unknown lease and one owned by another client get
// the same refusal. The returned reference is valid until the lease is erased.
OutputService::Lease& OutputService::OwnedLease(const std::string& owner,
                                                const std::string& lease) {
    const auto it = leases_.find(lease);
    if (it == leases_.end() || it->second.owner != owner) {
        throw Refusal(errors::kUnknownLease,
                      "No fan output is claimed under lease " + Quoted(lease) + " by this client");
    }
    return it->second;
}

void OutputService::SetDuty(const std::string& owner, const std::string& lease, std::int64_t duty,
                            Clock::time_point now) {
    Lease& l = OwnedLease(owner, lease);
    if (duty < 0 || duty > static_cast<std::int64_t>(protocol::kMaxDuty)) {
        throw Refusal(errors::kInvalidArgument, "A duty is 0 to 255, not " + std::to_string(duty));
    }
    if (l.output.HasEnable() && l.output.ReadEnable() != kEnableManual) {
        throw Refusal(errors::kWrongMode, "The fan output is not in manual mode");
    }
    // With a minimum of 77, a request for 40 becomes 77; with allow_stop, 40 is written as asked.
    const std::int64_t applied = options_.allow_stop ? duty : std::max(duty, options_.min_duty);
    const WriteOutcome w = l.output.WriteDuty(applied);
    if (!w.written) {
        throw Refusal(errors::kWriteFailed, "The duty could not be written: " + w.error);
    }
    l.mode = Mode::Manual;
    // The value the chip reports is kept, since it may differ from the one written: Tick and
    // Reapply work with what is really set. The new duty_since gives the fan a fresh spin-up
    // period.
    l.duty = w.read_back.value_or(applied);
    l.duty_since = now;
}

void OutputService::SetMode(const std::string& owner, const std::string& lease,
                            std::string_view mode, Clock::time_point now) {
    Lease& l = OwnedLease(owner, lease);
    const bool manual = mode == protocol::kModeManual;
    if (!manual && mode != protocol::kModeAuto) {
        throw Refusal(errors::kInvalidArgument,
                      "A mode is \"manual\" or \"auto\", not " + Quoted(mode));
    }
    if (!l.output.HasEnable()) {
        if (manual) {
            l.mode = Mode::Manual;
            l.duty = l.output.ReadDuty().value_or(255);
            return;
        }
        throw Refusal(errors::kWrongMode, "This fan output has no automatic mode");
    }
    const auto before = l.output.ReadEnable();
    // Auto goes back to the automatic mode the chip had at the claim, if it had one. Were
    // kEnableFirstAutomatic 2, a saved 5 would be chosen again, while a saved 1 or no saved mode
    // would give 2.
    const std::int64_t wanted = manual ? kEnableManual
                                       : (l.saved.enable && *l.saved.enable >= kEnableFirstAutomatic
                                              ? *l.saved.enable
                                              : kEnableFirstAutomatic);
    const auto undo = [&] {
        if (before) {
            l.output.WriteEnable(*before);
        }
    };
    const WriteOutcome w = l.output.WriteEnable(wanted);
    // A write can succeed and the chip still keep its old mode, so the value read back decides; no
    // read-back counts as failure.
    if (!w.written || w.read_back != wanted) {
        undo();
        throw Refusal(errors::kWriteFailed, "The fan output did not take mode " +
                                                std::string(mode) +
                                                (w.written ? "" : ": " + w.error));
    }
    if (!manual) {
        l.mode = Mode::Automatic;
        l.auto_enable = wanted;
        return;
    }
    // Manual mode keeps the duty the chip had, but never below the minimum.
    std::int64_t duty = l.output.ReadDuty().value_or(255);
    // For example, a chip running at 40 under automatic control is raised to a minimum of 77 on
    // entering manual mode. If that write fails, the previous mode is put back and the lease keeps
    // its old record.
    if (!options_.allow_stop && duty < options_.min_duty) {
        const WriteOutcome d = l.output.WriteDuty(options_.min_duty);
        if (!d.written) {
            undo();
            throw Refusal(errors::kWriteFailed,
                          "The duty could not be raised to the minimum: " + d.error);
        }
        duty = d.read_back.value_or(options_.min_duty);
    }
    l.mode = Mode::Manual;
    l.duty = duty;
    l.duty_since = now;
}

void OutputService::Heartbeat(const std::string& owner, const std::string& lease,
                              Clock::time_point now) {
    OwnedLease(owner, lease).last_beat = now;
}

void OutputService::Release(const std::string& owner, const std::string& lease) {
    OwnedLease(owner, lease);
    // The lease is gone after this even when the refusal below is thrown, so the client cannot
    // repeat the release with it.
    const std::string report = GiveBack(lease, "released by its client");
    if (!report.empty()) {
        throw Refusal(errors::kRestoreIncomplete,
                      "The fan output could not be put back as it was: " + report);
    }
}

bool OutputService::HoldsLeases(const std::string& owner) const {
    return std::any_of(leases_.begin(), leases_.end(),
                       [&](const auto& entry) { return entry.second.owner == owner; });
}

void OutputService::OwnerVanished(const std::string& owner) {
    buckets_.erase(owner);
    // Ids are collected first because GiveBack erases from leases_, which would break the loop's
    // iterator.
    std::vector<std::string> ids;
    for (const auto& [id, l] : leases_) {
        if (l.owner == owner) {
            ids.push_back(id);
        }
    }
    for (const auto& id : ids) {
        GiveBack(id, "its client left the bus");
    }
}

// id has to be a key of leases_, since the lookup is not checked. A non-empty report makes Release
// refuse.
std::string OutputService::GiveBack(const std::string& id, const std::string& why) {
    const auto it = leases_.find(id);
    const Lease l = it->second;
    leases_.erase(it);
    const RestoreResult r = RestoreOutput(l.output, l.saved);
    switch (r.end) {
    case RestoreEnd::AsSaved:
        log_("gave back " + OutputName(l.saved) + " (" + why + ")");
        break;
    case RestoreEnd::FullSpeed:
        log_("gave back " + OutputName(l.saved) + " at full speed (" + why + "): " + r.report);
        break;
    case RestoreEnd::Unsafe:
        log_("could not make " + OutputName(l.saved) + " safe (" + why + "): " + r.report);
        break;
    }
    try {
        // Stored after the restore: if the process dies in between, the file still lists the
        // output and RestoreAfterCrash can put it back. A failed store is just logged, because the
        // output has already been handled.
        StoreSaved();
    } catch (const Error& e) {
        log_(std::string("cannot update the saved outputs: ") + e.what());
    }
    return r.report;
}

void OutputService::StoreSaved() {
    std::vector<SavedOutput> saved;
    for (const auto& [id, l] : leases_) {
        saved.push_back(l.saved);
    }
    saved_file_.Store(saved);
}

bool OutputService::Reapply(Lease& l, std::string& why) {
    if (l.mode == Mode::Untouched) {
        return true;
    }
    if (l.output.HasEnable()) {
        // Mode first, then duty: SetDuty too insists on manual mode before a duty is written.
        const std::int64_t enable = l.mode == Mode::Manual ? kEnableManual : l.auto_enable;
        const WriteOutcome w = l.output.WriteEnable(enable);
        if (!w.written || w.read_back != enable) {
            why = "mode " + std::to_string(enable) + " was not taken" +
                  (w.written ? std::string() : ": " + w.error);
            return false;
        }
    }
    if (l.mode == Mode::Manual) {
        const WriteOutcome w = l.output.WriteDuty(l.duty);
        if (!w.written) {
            why = "duty " + std::to_string(l.duty) + " was not taken: " + w.error;
            return false;
        }
    }
    return true;
}

// Goes lease by lease through heartbeat, mode and standstill. Leases to end are gathered in
// give_back and handled after the loop, because GiveBack erases from the map being walked.
std::vector<Notice> OutputService::Tick(Clock::time_point now) {
    std::vector<Notice> notices;
    std::vector<std::pair<std::string, std::string>> give_back;
    for (auto& [id, l] : leases_) {
        if (now - l.last_beat > options_.heartbeat_timeout) {
            give_back.emplace_back(id, "no heartbeat from its client");
            continue;
        }
        if (l.mode != Mode::Untouched && l.output.HasEnable()) {
            const std::int64_t expected = l.mode == Mode::Manual ? kEnableManual : l.auto_enable;
            const auto now_enable = l.output.ReadEnable();
            if (now_enable && *now_enable != expected) {
                std::string why;
                // One correction per lease: reapplied is not cleared, so a second foreign change
                // gives the output back rather than fighting over it.
                if (l.reapplied) {
                    give_back.emplace_back(id, "its mode was changed again by firmware or "
                                               "another program");
                    continue;
                }
                l.reapplied = true;
                log_(OutputName(l.saved) + ": mode " + std::to_string(*now_enable) +
                     " set by firmware or another program; setting mode " +
                     std::to_string(expected) + " again");
                if (!Reapply(l, why)) {
                    give_back.emplace_back(id, "its mode was changed by firmware or another "
                                               "program and could not be set again: " +
                                                   why);
                    continue;
                }
            }
        }
        // Below the minimum a fan may stand still on purpose, which allow_stop permits. With a
        // minimum of 77, duty 60 is ignored and 80 is checked; with a minimum of 0, the limit is
        // 1.
        const std::int64_t turning_duty = std::max<std::int64_t>(options_.min_duty, 1);
        // A missing speed reading is an empty value, not 0, and so does not trigger this. At 255
        // there is nothing left to raise.
        if (l.mode == Mode::Manual && l.fan_was_turning && l.duty >= turning_duty && l.duty < 255 &&
            now - l.duty_since >= options_.spin_up && l.output.ReadFanRpm() == 0) {
            const std::int64_t stood = l.duty;
            const WriteOutcome w = l.output.WriteDuty(255);
            l.duty = w.read_back.value_or(255);
            l.duty_since = now;
            const std::string reason = "the fan stood still at duty " + std::to_string(stood);
            log_(OutputName(l.saved) + ": " + reason + "; raised to " + std::to_string(l.duty));
            notices.push_back({Notice::Kind::DutyRaised, l.owner, id, l.duty, reason});
        }
    }
    for (const auto& [id, why] : give_back) {
        const std::string owner = leases_.at(id).owner;
        GiveBack(id, why);
        notices.push_back({Notice::Kind::Released, owner, id, 0, why});
    }
    return notices;
}

std::vector<Notice> OutputService::Resumed(Clock::time_point now) {
    std::vector<Notice> notices;
    std::vector<std::pair<std::string, std::string>> give_back;
    for (auto& [id, l] : leases_) {
        std::string why;
        // Suspend is no reason to give an output back: beats could not come while asleep.
        l.last_beat = now;
        // The spin-up wait restarts as well, so a fan that stopped during suspend has time to turn
        // before Tick judges it.
        l.duty_since = now;
        if (!Reapply(l, why)) {
            give_back.emplace_back(id, "after resume the output did not take its settings: " + why);
        }
    }
    for (const auto& [id, why] : give_back) {
        const std::string owner = leases_.at(id).owner;
        GiveBack(id, why);
        notices.push_back({Notice::Kind::Released, owner, id, 0, why});
    }
    return notices;
}

std::vector<Notice> OutputService::ReleaseAll(const std::string& reason) {
    std::vector<Notice> notices;
    // GiveBack erases the lease whatever the restore brings, so the loop ends; id and owner are
    // copied as their entry disappears.
    while (!leases_.empty()) {
        const std::string id = leases_.begin()->first;
        const std::string owner = leases_.begin()->second.owner;
        GiveBack(id, reason);
        notices.push_back({Notice::Kind::Released, owner, id, 0, reason});
    }
    return notices;
}

// Has to run before the first claim: the file also lists outputs under live leases, and these
// would be put back while a client uses them.
void OutputService::RestoreAfterCrash() {
    const ParsedSavedOutputs parsed = saved_file_.Load();
    for (const auto& e : parsed.errors) {
        log_(saved_file_.Path() + ": " + e);
    }
    if (parsed.outputs.empty() && parsed.errors.empty()) {
        return;
    }
    for (const auto& saved : parsed.outputs) {
        const std::string dir = ChipDir(saved.chip);
        if (dir.empty()) {
            log_("cannot give back " + OutputName(saved) + " after a restart: the chip is gone");
            continue;
        }
        const RestoreResult r = RestoreOutput(PwmOutput(dir, saved.channel), saved);
        log_((r.end == RestoreEnd::AsSaved     ? "gave back "
              : r.end == RestoreEnd::FullSpeed ? "set to full speed "
                                               : "could not make safe ") +
             OutputName(saved) + " after a restart" + (r.report.empty() ? "" : ": " + r.report));
    }
    try {
        // With no leases yet, this writes an empty list, so the next start does not restore the
        // same outputs again.
        StoreSaved();
    } catch (const Error& e) {
        log_(std::string("cannot update the saved outputs: ") + e.what());
    }
}

} // namespace qmon::helper
