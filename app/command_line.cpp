/*
 * Turns the argument list into a CommandLine in one pass from left to right and stops at the first
 * error, so the text in error names the earliest mistake. Apart from -h, the program's own options
 * have two dashes, and an unknown one is refused. Other arguments with a leading dash are passed
 * over, with at most one plain argument after each. Nothing is printed here: the caller reads
 * error, help and board and acts on them.
 */
#include "app/command_line.h"

#include <string_view>

namespace qmon::app {

namespace {

constexpr std::string_view kBoardOption = "--board";

// A board already set means an earlier --board was valid, since an invalid one sets error and ends
// the caller's loop. The repeat is refused even when both name the same board.
void SetBoard(CommandLine& line, std::string_view value) {
    if (line.board) {
        line.error = "--board is given more than once";
        return;
    }
    line.board = components::ParseBoard(value);
    if (!line.board) {
        line.error = "--board must be 'host' or 'virtual', not '" + std::string(value) + "'";
    }
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // The toolkit's options of one dash may take the next argument as their value.
    bool toolkitValue = false;
    for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        const std::string_view argument = arguments[i];
        const bool mayBeValue = toolkitValue;
        toolkitValue = false;
        // Help does not end the scan: "--help --bogus" sets help and then error as well.
        if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == kBoardOption) {
            if (i + 1 == arguments.size()) {
                line.error = "--board needs a value: 'host' or 'virtual'";
            } else {
                // The increment consumes the value so the loop does not meet it again. Whatever
                // comes next is taken: "--board --help" hands "--help" to SetBoard and leaves help
                // unset.
                SetBoard(line, arguments[++i]);
            }
        } else if (argument.substr(0, kBoardOption.size() + 1) == "--board=") {
            SetBoard(line, argument.substr(kBoardOption.size() + 1));
        } else if (argument.substr(0, 2) == "--") {
            line.error = "unknown option '" + std::string(argument) + "'";
        } else if (!argument.empty() && argument.front() == '-') {
            // After "-platform" one plain word may follow, so in "-platform xcb extra" the "xcb"
            // passes and "extra" is an error. "-style=fusion" carries its own value, so a plain
            // word right after it is refused.
            toolkitValue = argument.find('=') == std::string_view::npos;
        } else if (!mayBeValue) {
            line.error = "unexpected argument '" + std::string(argument) + "'";
        }
    }
    return line;
}

std::string CommandLineUsage(const std::string& program) {
    return "usage: " + program +
           " [--board host|virtual] [--help]\n"
           "\n"
           "  --board host     show this computer: its sensors, fans and system report\n"
           "                   (monitor only: its firmware settings cannot be changed here)\n"
           "  --board virtual  run on the simulated board\n"
           "  --help           show this text and end\n"
           "\n"
           "Without --board, the \"Board\" value of the program's registry key chooses,\n"
           "else the virtual board. QMON_SYSROOT prefixes every path the host board reads.\n";
}

} // namespace qmon::app
