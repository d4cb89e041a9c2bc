#pragma once
// What the helper's bus tests stand on: a private dbus-daemon, a polkit authority mocked with
// python3-dbusmock (allowing, denying or absent), a copy of a recorded sysfs tree as the fake
// root, the real qmon-helper binary serving on that bus, and a client connection.

#include "tests/support/test_dir.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct sd_bus;

namespace qmon::helper::testing {

// A child process; killed (SIGKILL) and reaped when the object goes.
class Child {
public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
          const std::string& log_path);
    ~Child();
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;

    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0; }
    void Signal(int signal) const;
    // Waits for the exit (at most `limit`) and returns the wait status; nothing on timeout.
    std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    pid_t pid_ = -1;
};

enum class Polkit { Allows, Denies, Absent };

// The result of a call: empty error name on success.
struct CallResult {
    std::string error_name;
    std::string error_message;
    std::string lease; // Claim's answer
    bool Ok() const { return error_name.empty(); }
};

// A client connection to the private bus.
class Client {
public:
    explicit Client(const std::string& address);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    sd_bus* Bus() const { return bus_; }
    std::string UniqueName() const;

    CallResult Claim(const std::string& chip, unsigned channel);
    CallResult SetDuty(const std::string& lease, unsigned duty);
    CallResult SetMode(const std::string& lease, const std::string& mode);
    CallResult Heartbeat(const std::string& lease);
    CallResult Release(const std::string& lease);
    // Any method with string and unsigned arguments as given by `signature` ("s", "su", "si").
    CallResult Call(const char* member, const char* signature, const std::string& text,
                    long long number);
    struct Output {
        std::string chip;
        unsigned channel;
        std::string label;
        bool writable;
    };
    std::vector<Output> ListOutputs();
    std::string Introspect();

    // Signals of the helper received so far (member name and first string argument, the
    // lease, and the reason), after processing what has arrived.
    struct Received {
        std::string member;
        std::string lease;
        std::string reason;
    };
    const std::vector<Received>& Signals();

private:
    sd_bus* bus_ = nullptr;
    std::vector<Received> signals_;
};

struct HelperArgs {
    std::string tree = "nct6798-coretemp"; // folder under tests/host/trees
    std::vector<std::string> extra;        // more command-line arguments
};

class HelperWorld {
public:
    explicit HelperWorld(Polkit polkit, const HelperArgs& args = {});
    ~HelperWorld();

    const std::string& Address() const { return address_; }
    std::string Root() const { return dir_.str() + "/root"; }
    // The board chip's key and hwmon directory in the fake root.
    const std::string& ChipKey() const { return chip_key_; }
    const std::string& ChipDir() const { return chip_dir_; }
    std::string Attribute(const std::string& name) const; // "" when missing
    void SetAttribute(const std::string& name, const std::string& value) const;
    std::string SavedOutputsFile() const { return Root() + "/run/qmon/outputs"; }
    // Every file under sys/ with its content: the state of the fake board.
    std::map<std::string, std::string> SysSnapshot() const;

    void StartHelper();
    Child& Helper() { return helper_; }
    std::string HelperLog() const;
    void StartLogind();
    void EmitPrepareForSleep(bool sleeping);

private:
    void WaitForName(const std::string& name);

    qmon::testing::TestDir dir_;
    HelperArgs args_;
    std::string address_;
    std::string chip_key_;
    std::string chip_dir_;
    Child bus_daemon_;
    Child polkit_;
    Child logind_;
    Child helper_;
};

// Polls `done` until it is true or `limit` has passed; returns its last value.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace qmon::helper::testing
