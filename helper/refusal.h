#pragma once
// A call the helper refuses: the bus error name (protocol::errors) and a message a person can
// read. Thrown by the service's operations, turned into a bus error by the bus layer.

#include <stdexcept>
#include <string>

namespace qmon::helper {

class Refusal : public std::runtime_error {
public:
    Refusal(const char* error_name, const std::string& message)
        : std::runtime_error(message), error_name_(error_name) {}

    const char* ErrorName() const noexcept { return error_name_; }

private:
    const char* error_name_;
};

} // namespace qmon::helper
