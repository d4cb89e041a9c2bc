/*
 * Settles which board to use and where its libraries lie. ChooseBoard weighs the command line
 * against the registry, and AvailableBoard then checks that the host folder exists and falls back
 * to the virtual board. ComponentDirectory supplies the path for that check, so the folder tested
 * is the one it gives callers. No state is kept between calls.
 */
#include "components/board_choice.h"

#include "platform/error.h"

#include <filesystem>
#include <system_error>

namespace qmon::components {

namespace {

constexpr const char* kBoardValue = "Board";

// Strips repeated separators too: "/opt/qmon//" becomes "/opt/qmon". The last character is always
// kept, so "/" stays the root directory.
std::string WithoutTrailingSeparator(std::string dir) {
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) {
        dir.pop_back();
    }
    return dir;
}

} // namespace

const char* BoardName(Board board) {
    return board == Board::kHost ? "host" : "virtual";
}

std::optional<Board> ParseBoard(std::string_view value) {
    if (value == "host") {
        return Board::kHost;
    }
    if (value == "virtual") {
        return Board::kVirtual;
    }
    return std::nullopt;
}

Board ChooseBoard(std::optional<Board> command_line, const platform::Registry& registry) {
    if (command_line) {
        return *command_line;
    }
    if (!registry.KeyExists(platform::kAppKey)) {
        return Board::kVirtual;
    }
    std::string value;
    try {
        value = registry.GetString(platform::kAppKey, kBoardValue);
    } catch (const Error& error) {
        // Only an absent value means the default; a value that cannot be read for another reason
        // is rethrown, not taken as a choice of the virtual board.
        if (error.Is(platform::kRegValueNotFound)) {
            return Board::kVirtual;
        }
        throw;
    }
    if (const auto board = ParseBoard(value)) {
        return *board;
    }
    throw Error(error_kind::kInvalidParameter,
                "The registry value \"" + std::string(kBoardValue) + "\" is '" + value +
                    "', which names no board: set it to \"host\" or \"virtual\", or remove it "
                    "to use the virtual board");
}

std::string ComponentDirectory(Board board, const std::string& install_dir) {
    const std::string dir = WithoutTrailingSeparator(install_dir);
    return board == Board::kHost ? dir + "/host" : dir;
}

Board AvailableBoard(Board chosen, const std::string& install_dir, std::string* note) {
    if (note != nullptr) {
        note->clear();
    }
    if (chosen != Board::kHost) {
        return chosen;
    }
    const std::string dir = ComponentDirectory(chosen, install_dir);
    // With the error_code overload, a folder that cannot be examined counts as absent instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::is_directory(dir, error)) {
        return chosen;
    }
    if (note != nullptr) {
        *note = "The host board's components are not installed (no folder " + dir +
                "); the virtual board is used instead";
    }
    return Board::kVirtual;
}

} // namespace qmon::components
