#pragma once
// The helper's rules, apart from any bus: which outputs exist, who holds which, what may be
// written, and giving outputs back. The bus layer calls these operations on the thread of its
// event loop (one thread; nothing here locks) and turns a thrown Refusal into a bus error and
// each Notice into a signal to the lease's owner.
//
// Time is passed in, so that heartbeats, spin-up and the rate limit can be reasoned about;
// the bus layer passes the steady clock.

#include "helper/pwm_output.h"
#include "helper/saved_outputs.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::helper {

using Clock = std::chrono::steady_clock;

struct ServiceOptions {
    std::string root; // "" on a real machine; a fake root for tests
    std::chrono::milliseconds heartbeat_timeout{15000};
    // How long a fan may take to start turning before a standstill counts.
    std::chrono::milliseconds spin_up{5000};
    // The lowest duty a client may set, unless allow_stop.
    std::int64_t min_duty = 77;
    bool allow_stop = false;
    // Rate limit of changing calls per client: a bucket of `burst` refilled at `per_second`.
    double writes_per_second = 10.0;
    double burst = 20.0;
};

struct OutputInfo {
    std::string chip;
    unsigned channel = 0;
    std::string label;
    bool writable = false;
};

// Something to tell a lease's owner.
struct Notice {
    enum class Kind { Released, DutyRaised };
    Kind kind = Kind::Released;
    std::string owner;
    std::string lease;
    std::int64_t duty = 0;
    std::string reason;
};

class OutputService {
public:
    using LogFunction = std::function<void(const std::string&)>;

    OutputService(ServiceOptions options, LogFunction log);

    const ServiceOptions& Options() const { return options_; }
    std::string SavedFilePath() const { return saved_file_.Path(); }

    std::vector<OutputInfo> ListOutputs() const;

    // Each throws Refusal. `owner` is the caller's unique bus name.
    void CheckRate(const std::string& owner, Clock::time_point now);
    std::string Claim(const std::string& owner, const std::string& chip, unsigned channel,
                      Clock::time_point now);
    void SetDuty(const std::string& owner, const std::string& lease, std::int64_t duty,
                 Clock::time_point now);
    void SetMode(const std::string& owner, const std::string& lease, std::string_view mode,
                 Clock::time_point now);
    void Heartbeat(const std::string& owner, const std::string& lease, Clock::time_point now);
    // Gives the output back; the lease is gone afterwards even when the output could only be
    // driven to full speed, which is then refused with kRestoreIncomplete.
    void Release(const std::string& owner, const std::string& lease);

    // The owner left the bus: every output it held is given back.
    void OwnerVanished(const std::string& owner);
    bool HoldsLeases(const std::string& owner) const;

    // Once a tick: heartbeats, pwm_enable changed behind the helper's back, fans standing still.
    std::vector<Notice> Tick(Clock::time_point now);
    // After resume from suspend: what the clients set is written again.
    std::vector<Notice> Resumed(Clock::time_point now);
    // Gives every output back (the helper is stopping).
    std::vector<Notice> ReleaseAll(const std::string& reason);
    // At start-up: gives back what a previous run saved and did not restore.
    void RestoreAfterCrash();

private:
    enum class Mode { Untouched, Manual, Automatic };
    struct Lease {
        std::string owner;
        SavedOutput saved;
        PwmOutput output;
        Mode mode = Mode::Untouched;
        std::int64_t duty = 0;        // last duty applied in manual mode
        std::int64_t auto_enable = 0; // pwmN_enable applied for automatic mode
        Clock::time_point last_beat;
        Clock::time_point duty_since;
        bool fan_was_turning = false;
        bool reapplied = false;
    };
    struct Bucket {
        double tokens = 0;
        Clock::time_point last;
    };

    Lease& OwnedLease(const std::string& owner, const std::string& lease);
    std::string ChipDir(const std::string& chip) const;
    // Writes the lease's mode and duty again; false (with `why`) when the output does not take
    // them.
    bool Reapply(Lease& lease, std::string& why);
    // Gives the output back and forgets the lease; returns the restore report ("" when the
    // output is as it was).
    std::string GiveBack(const std::string& id, const std::string& why);
    void StoreSaved();

    ServiceOptions options_;
    LogFunction log_;
    SavedOutputFile saved_file_;
    std::map<std::string, Lease> leases_;
    std::map<std::string, Bucket> buckets_;
};

} // namespace qmon::helper
