#pragma once
// The qmon-board command: create a virtual board from a profile, show and change its state,
// power it on, inject faults.

#include <ostream>
#include <string>
#include <vector>

namespace qmon::board {

// Runs the command with its arguments (without the program name). Returns the exit status:
// 0 success, 1 failure (with a message on `err`), 2 bad usage.
int RunBoardCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qmon::board
