/*
 * Writes log text to files whose relative names are resolved against one process-wide directory.
 * ChooseLogLocation sets that directory after probing for write access, and both writing and path
 * lookup go through Resolve, so they agree on the location. The mutex guards the directory and
 * also serializes the writes.
 */
#include "platform/log_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace qmon::platform {

namespace {

std::mutex g_mutex;
std::string g_directory; // empty: the working directory

// Reads g_directory without locking, so the caller must hold g_mutex.
std::string Resolve(const std::string& name) {
    if (g_directory.empty() || name.empty() || name.front() == '/') {
        return name;
    }
    return g_directory + "/" + name;
}

// Probes by really opening the file, so a successful check leaves an empty file behind if none
// existed.
bool CanAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// The user's state directory for this program, or "" when none can be named.
std::string StateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/qmon";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/qmon";
    }
    return "";
}

} // namespace

void WriteLogLine(const std::string& path, const std::string& text, LogStart start) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    std::ofstream out(Resolve(path), start == LogStart::Truncate ? std::ios::out | std::ios::trunc
                                                                 : std::ios::out | std::ios::app);
    out << text;
    if (text.empty() || text.back() != '\n') {
        out << '\n';
    }
}

std::string ChooseLogLocation(const std::string& name, const std::string& dir) {
    std::string chosen = dir == "." ? "" : dir;
    // If the state directory fails as well, chosen keeps dir.
    if (!CanAppend(dir + "/" + name)) {
        const std::string state = StateDirectory();
        std::error_code ec;
        if (!state.empty()) {
            std::filesystem::create_directories(state, ec);
            if (!ec && CanAppend(state + "/" + name)) {
                chosen = state;
            }
        }
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_directory = chosen;
    // Calling LogPath here would deadlock, because g_mutex is already held and is not recursive.
    return Resolve(name);
}

std::string LogPath(const std::string& name) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    return Resolve(name);
}

} // namespace qmon::platform
