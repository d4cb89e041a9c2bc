#include "app/error_log.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace qmon::app {
namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

void Write(const std::string& line, std::ios::openmode mode) {
    const std::lock_guard<std::mutex> lock(LogMutex());
    std::ofstream out(kErrorLogName, mode);
    out << line << '\n';
}

} // namespace

void StartErrorLog() {
    Write("QMON application started...", std::ios::out | std::ios::trunc);
}

void AppendErrorLog(const std::string& text) {
    Write(text, std::ios::out | std::ios::app);
}

void GracefulExit() {
    AppendErrorLog("QMON exited gracefully.");
}

void RegisterGracefulExit() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(GracefulExit); });
}

} // namespace qmon::app
