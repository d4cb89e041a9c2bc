#pragma once
// Asks polkit, without waiting, whether a bus name may use the fan-control action. Fails
// closed: no answer, an error, a hang past the timeout or a missing polkit all mean "no".

#include <functional>
#include <string>

struct sd_bus;

namespace qmon::helper {

class PolkitCheck {
public:
    // `allowed` false comes with a message saying why.
    using Done = std::function<void(bool allowed, const std::string& message)>;

    explicit PolkitCheck(sd_bus* bus);

    // Calls `done` later from the event loop, exactly once (at once when the question cannot
    // even be sent).
    void Ask(const std::string& bus_name, Done done);

private:
    sd_bus* bus_;
};

} // namespace qmon::helper
