#pragma once
// The client side of qmon-helper, for the host board's fan controller: claims outputs, sets
// their mode and duty, beats every few seconds from a thread of its own so the helper keeps
// them, and releases every output it holds when it is destroyed.
//
// Thread-safe: every call may come from any thread; one connection is shared under a lock.
// Calls wait for the helper's answer (bounded by a timeout), so make them off the GUI thread.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;

namespace qmon::helper {

// The outcome of a call: empty error_name on success, else the bus error's name and message.
struct ClientResult {
    std::string error_name;
    std::string message;
    bool Ok() const { return error_name.empty(); }
    // The helper never saw the call: no bus, no connection, no such name on the bus.
    bool Unreachable() const;
    // Polkit did not allow this client to change fans.
    bool NotAuthorized() const;
    // The output is under the chip's own control, so it takes no duty.
    bool WrongMode() const;
    // The helper does not know the lease (it was restarted, or gave the output back).
    bool UnknownLease() const;
};

// The calls a user of the helper makes, answered by HelperClient over the bus; tests put
// faults in between.
class HelperCalls {
public:
    virtual ~HelperCalls() = default;

    // Claims pwm`channel` of the chip with this key, unless this client already holds it.
    virtual ClientResult Claim(const std::string& chip, unsigned channel) = 0;
    virtual ClientResult SetDuty(const std::string& chip, unsigned channel, unsigned duty) = 0;
    virtual ClientResult SetMode(const std::string& chip, unsigned channel, bool manual) = 0;
    // Forgets the output's lease at once, whatever the helper answers: an output whose
    // release does not reach the helper is given back by it when the heartbeat stops.
    virtual ClientResult Release(const std::string& chip, unsigned channel) = 0;
    virtual bool Holds(const std::string& chip, unsigned channel) = 0;
    // The outputs the helper offers; a refusal or an unreachable helper leaves `outputs` empty.
    struct ListedOutput {
        std::string chip;
        unsigned channel = 0;
        std::string label;
        bool writable = false;
    };
    virtual ClientResult ListOutputs(std::vector<ListedOutput>& outputs) = 0;
    // Why the helper gave an output back or raised its duty on its own, oldest first; taken
    // from the client (each reason is returned once).
    virtual std::vector<std::string> TakeNotices() = 0;
};

class HelperClient final : public HelperCalls {
public:
    // `address` empty: the system bus. `beat` is how often the heartbeat thread beats.
    explicit HelperClient(std::string address = {},
                          std::chrono::milliseconds beat = std::chrono::seconds(5));
    ~HelperClient() override; // releases every output still held
    HelperClient(const HelperClient&) = delete;
    struct Notice {
        std::string lease;
        bool released = false; // else the duty was raised
        std::string reason;
    };
    HelperClient& operator=(const HelperClient&) = delete;

    ClientResult Claim(const std::string& chip, unsigned channel) override;
    ClientResult SetDuty(const std::string& chip, unsigned channel, unsigned duty) override;
    ClientResult SetMode(const std::string& chip, unsigned channel, bool manual) override;
    ClientResult Release(const std::string& chip, unsigned channel) override;
    bool Holds(const std::string& chip, unsigned channel) override;
    ClientResult ListOutputs(std::vector<ListedOutput>& outputs) override;
    std::vector<std::string> TakeNotices() override;

private:
    using Output = std::pair<std::string, unsigned>;

    bool ConnectLocked(ClientResult& failure);
    ClientResult CallLocked(const char* member, const char* signature, const std::string& text,
                            const std::string& text2, unsigned number, std::string* lease_out);
    std::optional<std::string> LeaseLocked(const Output& output, ClientResult& failure);
    void ProcessLocked();
    void BeatLoop();

    std::string address_;
    std::chrono::milliseconds beat_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    sd_bus* bus_ = nullptr;
    std::map<Output, std::string> leases_;
    std::vector<Notice> notices_;
    std::thread beater_;
};

} // namespace qmon::helper
