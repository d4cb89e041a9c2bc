#pragma once
// WMI answers from the cimv2 provider: the local machine's root\cimv2 namespace.

#include "sysinfo/sources.h"

#include <memory>

namespace qmon::cimv2 {
class Services;
}

namespace qmon::sysinfo {

class Cimv2WmiSource : public WmiSource {
public:
    Cimv2WmiSource();
    ~Cimv2WmiSource() override;

    // Joins the calling thread to the COM-like layer and connects to "\\.\root\cimv2".
    void Connect() override;
    // Items with their non-null text and integer properties (booleans as -1/0); arrays and
    // other kinds are left out.
    std::vector<WmiItem> ExecQuery(const std::string& wql) override;

private:
    bool joined_ = false;
    std::unique_ptr<cimv2::Services> services_;
};

} // namespace qmon::sysinfo
