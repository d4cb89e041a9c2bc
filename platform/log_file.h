#pragma once
// Appending lines to a log file from any thread. Each line is written with the file opened
// and closed around it, under one lock for the whole process, so the lines of different
// writers never interleave and nothing keeps the file open.
//
// A relative log name is resolved against the log directory: the working directory, unless
// ChooseLogLocation found it cannot be written there.

#include <string>

namespace qmon::platform {

enum class LogStart { Append, Truncate };

// Writes `text` and a line end (unless it already ends with one).
void WriteLogLine(const std::string& path, const std::string& text,
                  LogStart start = LogStart::Append);

// Decides where the log `name` lives: in `dir` when the file can be written there, else in
// $XDG_STATE_HOME/qmon (by default ~/.local/state/qmon), created when missing. Relative
// names given to WriteLogLine go to that directory from then on. Returns the log's path.
std::string ChooseLogLocation(const std::string& name, const std::string& dir = ".");

// The path WriteLogLine writes a relative `name` to.
std::string LogPath(const std::string& name);

} // namespace qmon::platform
