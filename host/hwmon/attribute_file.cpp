#include "host/hwmon/attribute_file.h"

#include "host/hwmon/attribute.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace qmon::host {
namespace {

constexpr long kSysfsMagic = 0x62656572; // "beer", the f_type of sysfs

} // namespace

AttributeFile::AttributeFile(std::string path) : path_(std::move(path)) {}

AttributeFile::~AttributeFile() {
    Close();
}

AttributeFile::AttributeFile(AttributeFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      checkLinks_(other.checkLinks_) {}

AttributeFile& AttributeFile::operator=(AttributeFile&& other) noexcept {
    if (this != &other) {
        Close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        checkLinks_ = other.checkLinks_;
    }
    return *this;
}

void AttributeFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool AttributeFile::Open() {
    // As in ReadAttribute: O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and
    // the regular-file check turns such a file away before any read.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    struct statfs fs {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fstatfs(fd, &fs) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    checkLinks_ = static_cast<long>(fs.f_type) != kSysfsMagic;
    return true;
}

long AttributeFile::ReadKept(char* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::pread(fd_, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return -1;
    }
    if (checkLinks_) {
        // Checked after the read: a file still linked now was linked when it was read.
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || info.st_nlink == 0) {
            return -2;
        }
    }
    return static_cast<long>(n);
}

std::optional<std::string> AttributeFile::Read() {
    if (path_.empty()) {
        return std::nullopt;
    }
    // One byte more than an attribute may hold tells a full page from a longer file.
    char buffer[kMaxAttributeBytes + 1];
    long n = -1;
    if (fd_ >= 0) {
        n = ReadKept(buffer, sizeof buffer);
        if (n < 0) {
            Close(); // gone, replaced or failing: the path decides below
        }
    }
    if (fd_ < 0) {
        if (!Open()) {
            return std::nullopt;
        }
        n = ReadKept(buffer, sizeof buffer);
        if (n < 0) {
            // Replaced again at once, or the device fails reads: no value this time, and the
            // next read starts from the path.
            Close();
            return std::nullopt;
        }
    }
    if (static_cast<std::size_t>(n) > kMaxAttributeBytes) {
        return std::nullopt;
    }
    std::string text(buffer, static_cast<std::size_t>(n));
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::optional<std::int64_t> AttributeFile::ReadInteger() {
    const auto text = Read();
    if (!text) {
        return std::nullopt;
    }
    return ParseIntegerAttribute(*text);
}

} // namespace qmon::host
