/*
 * Replaces files in one step and reads them whole with plain POSIX calls. WriteFileAtomically
 * fills a temporary file beside the target and gives it its final mode before a rename puts it in
 * place; the flushes bracket that rename. Failures in both functions end in Fail, which builds its
 * message from errno, so errno must still hold the failing call's code on entry.
 */
#include "platform/atomic_file.h"

#include "platform/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qmon::platform {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw Error(error_kind::kFile, what + " '" + path + "': " + std::strerror(errno));
}

// Gives "a" for "a/b", "/" for "/b" and "." for a bare name, so the result can be opened as a
// directory in each case.
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A write may take only part of the data, so the view shrinks by what was accepted until it is
// empty. On false, errno is that of the failing write.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view content, Durability durability) {
    const bool flush = durability == Durability::Flushed;
    // The temporary file shares the target's directory because rename cannot cross file systems.
    // mkstemp overwrites the X characters in place, so tmp must be a modifiable string and holds
    // the real name afterwards.
    std::string tmp = path + ".tmp.XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        Fail("cannot create a temporary file for", path);
    }
    // Keep the permissions of the file being replaced, or use the usual 0644.
    struct stat st {};
    // mkstemp creates the file with mode 0600, so without the later fchmod other users would lose
    // access. The mask drops the file type bits from st_mode.
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    if (!WriteAll(fd, content) || ::fchmod(fd, mode) != 0 || (flush && ::fsync(fd) != 0)) {
        // close and unlink may change errno, so the code is saved and put back before Fail reads
        // it.
        const int saved = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = saved;
        Fail("cannot write", path);
    }
    // Some file systems report a delayed write error only at close, so it is checked while the old
    // file is still in place.
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        Fail("cannot write", path);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        Fail("cannot replace", path);
    }
    if (!flush) {
        return;
    }
    // The rename changes the directory, and fsync on the file does not cover that entry; a power
    // loss could otherwise bring back the old name.
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::string ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot open", path);
    }
    std::string out;
    char buf[65536];
    // Reads until end of file instead of asking for the size first, since files under /proc report
    // size 0. An empty file gives an empty string.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int saved = errno;
            ::close(fd);
            errno = saved;
            Fail("cannot read", path);
        }
        if (n == 0) {
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

} // namespace qmon::platform
