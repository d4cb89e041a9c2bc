#pragma once
// Appending lines to a log file from any thread. Each line is written with the file opened
// and closed around it, under one lock for the whole process, so the lines of different
// writers never interleave and nothing keeps the file open.

#include <string>

namespace qmon::platform {

enum class LogStart { Append, Truncate };

// Writes `text` and a line end (unless it already ends with one).
void WriteLogLine(const std::string& path, const std::string& text,
                  LogStart start = LogStart::Append);

} // namespace qmon::platform
