#pragma once
// The qmon-sensors command: prints every reading of the chosen board (the host board or the
// virtual board), read through the board's component libraries as the program reads them.

#include <ostream>
#include <string>
#include <vector>

namespace qmon::host {

// Runs the command with its arguments (without the program name). Returns the exit status:
// 0 when something was read, 1 when there was nothing to read or the board could not be
// loaded (with a message on `err`), 2 for arguments it does not understand (with the usage).
int RunSensorsCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qmon::host
