#pragma once
// Replacing a file so that readers and a crash see the old or the new content, never a mix.

#include <string>
#include <string_view>

namespace qmon::platform {

// Writes `content` to a temporary file beside `path`, flushes it to disk, renames it over
// `path` and flushes the directory. Throws qmon::Error on any failure; the old file is
// then untouched and the temporary file removed.
void WriteFileAtomically(const std::string& path, std::string_view content);

// Reads a whole file. Throws qmon::Error when it cannot be opened or read.
std::string ReadWholeFile(const std::string& path);

} // namespace qmon::platform
