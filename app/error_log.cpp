/*
 * Binds one log name to the platform's log functions and adds a closing line at process exit.
 */
#include "app/error_log.h"

#include "platform/log_file.h"

#include <cstdlib>
#include <mutex>

namespace qmon::app {

void StartErrorLog() {
    platform::ChooseLogLocation(kErrorLogName);
    platform::WriteLogLine(kErrorLogName, "QMON application started...",
                           platform::LogStart::Truncate);
}

std::string ErrorLogPath() {
    return platform::LogPath(kErrorLogName);
}

void AppendErrorLog(const std::string& text) {
    platform::WriteLogLine(kErrorLogName, text);
}

void GracefulExit() {
    AppendErrorLog("QMON exited gracefully.");
}

void RegisterGracefulExit() {
    // std::exit runs only the atexit hooks and std::quick_exit only the at_quick_exit ones, so the
    // hook is on both lists; a second registration would write the line twice.
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(GracefulExit);
        std::at_quick_exit(GracefulExit);
    });
}

} // namespace qmon::app
