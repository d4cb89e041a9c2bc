#pragma once
// Where the provider reads the machine's facts: a sysroot directory ("/" on a real machine).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qmon::cimv2 {

// Name of the environment variable that selects the sysroot when no setter was called.
inline constexpr const char* kSysrootEnvironmentVariable = "QMON_SYSROOT";

// The sysroot in use: the one set by SetSysroot, else $QMON_SYSROOT when set and not
// empty, else "/". Thread-safe.
std::string Sysroot();
// Selects the sysroot for every later query; an empty text returns to the default
// (environment, then "/"). Thread-safe.
void SetSysroot(const std::string& dir);

// `relative` ("proc/cpuinfo") joined below `root`.
std::string JoinSysroot(const std::string& root, std::string_view relative);

// Reads at most `limit` bytes of a file below `root`; nullopt when it cannot be opened or
// read (missing, a directory, no permission).
std::optional<std::string> ReadSysrootFile(const std::string& root, std::string_view relative,
                                           std::size_t limit = 1u << 20);

} // namespace qmon::cimv2
