#include "platform/process_list.h"

#include "platform/small_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace qmon::platform {
namespace {

bool IsPid(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A process can exit while its files are read; its files then read as empty.
std::string ReadProcFile(const std::filesystem::path& path) {
    return ReadSmallFile(path.string()).value_or(std::string());
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NameOf(const std::filesystem::path& dir) {
    const std::string cmdline = ReadProcFile(dir / "cmdline");
    if (!cmdline.empty()) {
        // The first argument ends at the first NUL.
        const std::string first = cmdline.substr(0, cmdline.find('\0'));
        std::string base = BaseName(first);
        if (!base.empty()) {
            return base;
        }
    }
    std::string comm = ReadProcFile(dir / "comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) {
        comm.pop_back();
    }
    return comm;
}

// True for a process that has exited and waits to be reaped (a zombie) or is being torn
// down: its state, the field after the parenthesised name in "stat", is Z or X. A process
// whose "stat" cannot be read counts as live.
bool HasExited(const std::filesystem::path& dir) {
    const std::string stat = ReadProcFile(dir / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || stat.size() < close + 3 || stat[close + 1] != ' ') {
        return false;
    }
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X' || state == 'x';
}

} // namespace

std::vector<std::string> RunningProcessNames(const std::string& proc_root) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(proc_root, ec);
    if (ec) {
        return names;
    }
    // Processes come and go while the listing is walked: an entry that fails to advance
    // ends the walk instead of throwing.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        const auto& entry = *it;
        const std::string pid = entry.path().filename().string();
        if (!IsPid(pid) || HasExited(entry.path())) {
            continue;
        }
        std::string name = NameOf(entry.path());
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

int CountProcessesNamed(const std::string& name, const std::string& proc_root) {
    const auto names = RunningProcessNames(proc_root);
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

} // namespace qmon::platform
