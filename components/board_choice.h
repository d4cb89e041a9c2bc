#pragma once
// Which board the program runs on, and where that board's component libraries are.
//
// The virtual board (the simulated machine, the default) keeps its libraries in the install
// directory itself; the host board (the machine the program runs on) keeps them in the
// install directory's "host" folder. The choice comes from the command line when given,
// else from the "Board" value under the program's registry key, else it is the virtual
// board.

#include "platform/registry.h"

#include <optional>
#include <string>
#include <string_view>

namespace qmon::components {

enum class Board { kVirtual, kHost };

// "virtual" or "host".
const char* BoardName(Board board);

// The board a value names ("host" or "virtual", exactly); absent for anything else.
std::optional<Board> ParseBoard(std::string_view value);

// The board to run on: `command_line` when given, else the registry's "Board" value under
// the program's key, else the virtual board. A registry value that names no board throws
// qmon::Error(kInvalidParameter) saying which value to fix and how; other registry errors
// (a missing key or value is no error here) reach the caller.
Board ChooseBoard(std::optional<Board> command_line, const platform::Registry& registry);

// The folder holding `board`'s component libraries for a program installed in
// `install_dir` (a trailing separator of `install_dir` is dropped).
std::string ComponentDirectory(Board board, const std::string& install_dir);

// The board whose libraries are there: `chosen`, unless it is the host board and the
// install directory has no "host" folder, in which case the virtual board, with `note`
// (when given) set to one line saying so. `note` is cleared otherwise.
Board AvailableBoard(Board chosen, const std::string& install_dir, std::string* note = nullptr);

} // namespace qmon::components
