#pragma once
// The program's command line: `qmon [--board host|virtual] [--help]`. Options of one dash
// (-platform, -style, ...) belong to the toolkit and are left to it.

#include "components/board_choice.h"

#include <optional>
#include <string>
#include <vector>

namespace qmon::app {

struct CommandLine {
    // The board named by --board; absent: the registry's choice, else the virtual board.
    std::optional<components::Board> board;
    // --help (or -h): print the usage and end.
    bool help = false;
    // Not empty: the arguments are wrong, this says why; the program prints it with the
    // usage and ends with status 2.
    std::string error;
};

// `arguments` without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, several lines, for `program`.
std::string CommandLineUsage(const std::string& program);

} // namespace qmon::app
