#pragma once
// Whole-file reads of small system files (/proc, /sys) that never throw: a file can vanish
// or start failing between open and read (a process that exits while its /proc entry is
// read gives ESRCH), and a monitor must take that as "no data", not as a reason to stop.

#include <cstddef>
#include <optional>
#include <string>

namespace qmon::platform {

// The file's bytes, or nothing when it cannot be opened or read, is not a regular file (a
// FIFO is never waited on), or is longer than `max_bytes`. Interrupted reads are resumed.
std::optional<std::string> ReadSmallFile(const std::string& path,
                                         std::size_t max_bytes = std::size_t{1} << 20);

} // namespace qmon::platform
