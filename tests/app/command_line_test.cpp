/*
 * Runs ParseCommandLine over a table of argument lists and compares the board, the help flag and
 * the error text with what each row expects. The last check looks for the board option in the
 * usage text.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qmon::app {
namespace {

using components::Board;

// One row: the arguments without the program's name, and the expected result. `board` and `help`
// are compared only where `error` is null.
struct LineCase {
    std::vector<std::string> arguments;
    std::optional<Board> board;
    bool help;
    const char* error; // a part of the error, or nullptr for none
};

TEST(CommandLine, ParsesTheBoardAndHelpAndRejectsTheRest) {
    const LineCase cases[] = {
        {{}, std::nullopt, false, nullptr},
        {{"--board", "host"}, Board::kHost, false, nullptr},
        {{"--board=virtual"}, Board::kVirtual, false, nullptr},
        {{"--help"}, std::nullopt, true, nullptr},
        {{"-h", "--board", "host"}, Board::kHost, true, nullptr},
        // The toolkit's own options, with and without a value, are left to it.
        {{"-platform", "offscreen", "--board", "host"}, Board::kHost, false, nullptr},
        {{"-reverse", "-style=fusion"}, std::nullopt, false, nullptr},
        {{"--board"}, std::nullopt, false, "needs a value"},
        {{"--board", "Host"}, std::nullopt, false, "'Host'"},
        {{"--board="}, std::nullopt, false, "''"},
        {{"--board", "host", "--board", "virtual"}, Board::kHost, false, "more than once"},
        {{"--bord", "host"}, std::nullopt, false, "'--bord'"},
        {{"host"}, std::nullopt, false, "'host'"},
        {{"--board", "host", "extra"}, Board::kHost, false, "'extra'"},
    };
    for (const LineCase& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) {
            shown += a + " ";
        }
        // Names the row in any failure below, since all rows share the same checks.
        SCOPED_TRACE(shown);
        const CommandLine line = ParseCommandLine(c.arguments);
        if (c.error != nullptr) {
            // A part is enough, so the wording may change as long as the message still quotes the
            // offending text, such as 'Host' for a value in the wrong case or '' for an empty one.
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
            continue;
        }
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.board, c.board);
        EXPECT_EQ(line.help, c.help);
    }
    EXPECT_NE(CommandLineUsage("qmon").find("--board host|virtual"), std::string::npos);
}

} // namespace
} // namespace qmon::app
