#pragma once
// Replacing a file so that readers and a crash see the old or the new content, never a mix.

#include <string>
#include <string_view>

namespace qmon::platform {

// Whether a replaced file must also survive a power loss.
enum class Durability {
    Flushed,    // flushed to disk with its directory before the call returns
    ProcessSafe // atomic for readers and crashes of the writer; the kernel flushes later
};

// Writes `content` to a temporary file beside `path`, flushes it to disk (unless
// ProcessSafe), renames it over `path` and flushes the directory (likewise). Throws
// qmon::Error on any failure; the old file is then untouched and the temporary file
// removed.
void WriteFileAtomically(const std::string& path, std::string_view content,
                         Durability durability = Durability::Flushed);

// Reads a whole file. Throws qmon::Error when it cannot be opened or read.
std::string ReadWholeFile(const std::string& path);

} // namespace qmon::platform
