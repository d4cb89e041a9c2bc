#pragma once
// The error log "error.out" in the working directory (the install directory). It is opened,
// written and closed at each moment it is written; nothing keeps it open. When the install
// directory cannot be written (a system install), the log is kept under
// $XDG_STATE_HOME/qmon/ instead.

#include <string>

namespace qmon::app {

inline constexpr const char* kErrorLogName = "error.out";

// Chooses where the log goes, then creates or truncates it with the line "QMON application
// started...".
void StartErrorLog();

// Where the log is written.
std::string ErrorLogPath();

// Appends `text` and a newline. Safe from any thread.
void AppendErrorLog(const std::string& text);

// The exit hook: appends "QMON exited gracefully.".
void GracefulExit();

// Registers GracefulExit to run at every orderly process exit, also a quick exit (once,
// however often called).
void RegisterGracefulExit();

} // namespace qmon::app
