#pragma once
// The board's sysroot: the DMI, SMBIOS and /proc files a real machine would show, from the
// profile's facts and what the firmware set up at start, for the system-information
// providers that read a sysroot.

#include "board/core/board_state.h"
#include "board/core/platform_records.h"
#include "board/core/profile.h"

#include <string>

namespace qmon::board {

// Writes (or rewrites) the sysroot below `dir`. Without the sysroot writer in the build it
// does nothing.
void WriteBoardSysroot(const std::string& dir, const Profile& profile, const BoardState& state,
                       const BootFacts& facts);

} // namespace qmon::board
