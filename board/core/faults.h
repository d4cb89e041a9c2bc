#pragma once
// Fault injection: the board file "faults" names component calls that must fail with a
// given status, and libraries that must refuse to load.
//
//   GetVariable = 14          the call returns 14 (a double or float result returns 14.0)
//   GetSensorCurrentValue = nan   a reading that could not be taken: a double or float
//                                 result is NaN, a status result the device error
//   load.Torvel = fail        Torvel.so refuses to load

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qmon::board {

struct Faults {
    std::map<std::string, double> calls;
    std::map<std::string, bool> loads;
};

// Throws qmon::Error("BOARD_FILE_ERROR", ...) for malformed text or unknown names.
Faults ParseFaults(std::string_view text, const std::string& what);
std::string SerializeFaults(const Faults& faults);

// A fault's status: a whole number in the 32-bit range, or "nan".
double ParseFaultStatus(std::string_view text, const std::string& what);

// True for the name of a call some component exports, or of a loadable library.
bool IsComponentCall(std::string_view name);
bool IsComponentLibrary(std::string_view name);

} // namespace qmon::board
