/*
 * Decides which directory stands for the machine's root and reads files below it. The directory
 * set by SetSysroot is kept in process-wide storage under a mutex and is looked up again on each
 * Sysroot call, before the environment. ReadSysrootFile takes the root as an argument, so it does
 * not touch that shared setting.
 */
#include "platform/cimv2/sysroot.h"

#include "platform/cimv2/never_destroyed.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace qmon::cimv2 {
namespace {

// Never destroyed, so that queries from exit hooks still work.
std::mutex& SysrootMutex() {
    static NeverDestroyed<std::mutex> m;
    return m.get();
}

std::string& SysrootSetting() {
    static NeverDestroyed<std::string> dir;
    return dir.get();
}

} // namespace

std::string Sysroot() {
    {
        // The setting is copied into the return value while the lock is held, so a concurrent
        // SetSysroot cannot change it midway.
        std::lock_guard lock(SysrootMutex());
        if (!SysrootSetting().empty()) {
            return SysrootSetting();
        }
    }
    const char* env = std::getenv(kSysrootEnvironmentVariable);
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return "/";
}

void SetSysroot(const std::string& dir) {
    std::lock_guard lock(SysrootMutex());
    SysrootSetting() = dir;
}

// Leaves exactly one slash at the joint: "/srv/pc" and "/proc/cpuinfo" give
// "/srv/pc/proc/cpuinfo". An empty root counts as "/".
std::string JoinSysroot(const std::string& root, std::string_view relative) {
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    std::string path = root.empty() ? std::string("/") : root;
    if (path.back() != '/') {
        path.push_back('/');
    }
    path.append(relative);
    return path;
}

std::optional<std::string> ReadSysrootFile(const std::string& root, std::string_view relative,
                                           std::size_t limit) {
    const std::string path = JoinSysroot(root, relative);
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    // Opening a directory for reading succeeds, so it has to be rejected here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    char buf[4096];
    // A file longer than limit is cut there without an error. The size from fstat is not used,
    // since /proc files report 0.
    while (data.size() < limit) {
        const std::size_t want = std::min(sizeof buf, limit - data.size());
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

} // namespace qmon::cimv2
