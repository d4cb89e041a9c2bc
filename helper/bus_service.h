#pragma once
// The helper on the bus: the org.qmon.Helper1 object, polkit checks for every call that
// changes an output, clients leaving the bus, suspend and resume, signals and the tick. Runs
// the event loop until a stop signal or the loss of the bus, and gives every output back
// before it returns.

#include "helper/output_service.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>

struct sd_bus;
struct sd_bus_message;
struct sd_event;
struct sd_event_source;

namespace qmon::helper {

class PolkitCheck;

struct BusOptions {
    std::string address; // "" for the system bus
    std::chrono::milliseconds tick{1000};
};

class BusService {
public:
    BusService(OutputService& outputs, BusOptions options);
    ~BusService();
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;

    // Connects, takes the bus name and serves until stopped. Returns the process exit status.
    int Run();

    // Handlers reached from the bus library's C callbacks.
    int OnListOutputs(sd_bus_message* m);
    int OnChange(sd_bus_message* m, char kind);
    int OnHeartbeat(sd_bus_message* m);
    int OnRelease(sd_bus_message* m);
    void OnOwnerChanged(const std::string& name, const std::string& new_owner);
    void OnPrepareForSleep(bool sleeping);
    void OnTick();
    void OnStopSignal(int signal);

private:
    void Execute(sd_bus_message* m, char kind, const std::string& sender);
    void Send(const std::vector<Notice>& notices);

    OutputService& outputs_;
    BusOptions options_;
    sd_event* event_ = nullptr;
    sd_bus* bus_ = nullptr;
    sd_event_source* tick_ = nullptr;
    std::unique_ptr<PolkitCheck> polkit_;
    // Callers with a call waiting for polkit, and those of them that left the bus meanwhile.
    std::map<std::string, int> waiting_;
    std::set<std::string> left_;
};

} // namespace qmon::helper
