#include "platform/process_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qmon::platform {
namespace {

bool IsPid(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string data;
    if (in) {
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return data;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NameOf(const std::filesystem::path& dir) {
    const std::string cmdline = ReadSmallFile(dir / "cmdline");
    if (!cmdline.empty()) {
        // The first argument ends at the first NUL.
        const std::string first = cmdline.substr(0, cmdline.find('\0'));
        const std::string base = BaseName(first);
        if (!base.empty()) {
            return base;
        }
    }
    std::string comm = ReadSmallFile(dir / "comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) {
        comm.pop_back();
    }
    return comm;
}

// True for a process that has exited and waits to be reaped (a zombie) or is being torn
// down: its state, the field after the parenthesised name in "stat", is Z or X. A process
// whose "stat" cannot be read counts as live.
bool HasExited(const std::filesystem::path& dir) {
    const std::string stat = ReadSmallFile(dir / "stat");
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
    for (const auto& entry : it) {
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
