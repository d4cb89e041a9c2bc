#pragma once
// The running processes' executable names, read from a /proc tree (the process snapshot the
// single-instance check walks).

#include <string>
#include <vector>

namespace qmon::platform {

// The bare executable name of every live process under `proc_root` whose name is not
// empty, in the order of the directory listing. Processes that have exited but are not yet
// reaped (zombies) are not running and are left out. The name is the last path component of the
// process's first command-line argument, or its "comm" name when that is unavailable (kernel
// threads, processes whose command line cannot be read).
std::vector<std::string> RunningProcessNames(const std::string& proc_root = "/proc");

// How many running processes have exactly this executable name (case-sensitive).
int CountProcessesNamed(const std::string& name, const std::string& proc_root = "/proc");

} // namespace qmon::platform
