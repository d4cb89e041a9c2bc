#pragma once
// The classes the provider answers and how each one's instances are built from the
// machine's facts.

#include "platform/cimv2/wbem.h"

#include <string>
#include <string_view>
#include <vector>

namespace qmon::cimv2 {

using PropertyList = std::vector<Property>;

struct Win32Class {
    std::u16string_view name;
    // The instances, read afresh from the sysroot `root`, each with its properties in the
    // class's order.
    std::vector<PropertyList> (*collect)(const std::string& root);
};

// The class of that name (case-insensitive); null when the provider does not know it.
const Win32Class* FindWin32Class(std::u16string_view name);
const std::vector<Win32Class>& Win32Classes();

struct MachineName {
    std::u16string hostname; // "localhost" when the sysroot does not say
};
MachineName ReadMachineName(const std::string& root);

} // namespace qmon::cimv2
