#include "app/error_log.h"

#include "platform/log_file.h"

#include <cstdlib>
#include <mutex>

namespace qmon::app {

void StartErrorLog() {
    platform::WriteLogLine(kErrorLogName, "QMON application started...",
                           platform::LogStart::Truncate);
}

void AppendErrorLog(const std::string& text) {
    platform::WriteLogLine(kErrorLogName, text);
}

void GracefulExit() {
    AppendErrorLog("QMON exited gracefully.");
}

void RegisterGracefulExit() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(GracefulExit); });
}

} // namespace qmon::app
