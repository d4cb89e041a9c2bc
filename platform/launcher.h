#pragma once
// Starting outside programs: an argument vector handed to posix_spawn, never a shell, so no
// part of an argument is ever interpreted as a command.

#include <string>
#include <vector>

namespace qmon::platform {

// Starts argv[0] (searched in PATH when it holds no '/') with the given arguments and
// returns at once; the child is reaped in the background. Returns false and fills `error`
// when the program cannot be started.
bool LaunchProgram(const std::vector<std::string>& argv, std::string* error = nullptr);

// The help viewer command: $QMON_HELP_VIEWER, else "xdg-open".
std::string HelpViewerCommand();

} // namespace qmon::platform
