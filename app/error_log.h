#pragma once
// The error log "error.out" in the working directory. It is opened, written and closed at
// each moment it is written; nothing keeps it open.

#include <string>

namespace qmon::app {

inline constexpr const char* kErrorLogName = "error.out";

// Creates or truncates the log with the line "QMON application started...".
void StartErrorLog();

// Appends `text` and a newline. Safe from any thread.
void AppendErrorLog(const std::string& text);

// The exit hook: appends "QMON exited gracefully.".
void GracefulExit();

// Registers GracefulExit to run at every orderly process exit (once, however often called).
void RegisterGracefulExit();

} // namespace qmon::app
