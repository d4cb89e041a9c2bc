// Fuzzes the readers of the board's text files: profiles, the state file and the faults file.
// Any input must give a parsed result or a qmon::Error, never a crash or an out-of-bounds
// access.

#include "board/core/board_state.h"
#include "board/core/faults.h"
#include "board/core/profile.h"
#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const qmon::board::Profile profile = qmon::board::ParseProfile(text, "fuzz");
        (void)profile.TotalMemoryMiB();
    } catch (const qmon::Error&) {
    }
    try {
        // The state file is read against a valid profile, as on a board.
        static const qmon::board::Profile base = qmon::board::ParseProfile(
            qmon::board::BuiltinProfileText(qmon::board::kDefaultProfileName), "builtin");
        const qmon::board::BoardState state = qmon::board::ParseState(text, base, "fuzz");
        (void)qmon::board::SerializeState(state);
    } catch (const qmon::Error&) {
    }
    try {
        (void)qmon::board::ParseFaults(text, "fuzz");
    } catch (const qmon::Error&) {
    }
    return 0;
}
