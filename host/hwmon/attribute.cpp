#include "host/hwmon/attribute.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qmon::host {

std::optional<std::string> ReadAttribute(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the regular-file check
    // then turns such a file away before any read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than allowed, so that an over-long file is seen as such.
    std::string data(kMaxAttributeBytes + 1, '\0');
    std::size_t used = 0;
    bool ok = true;
    while (used < data.size()) {
        const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok || used > kMaxAttributeBytes) {
        return std::nullopt;
    }
    data.resize(used);
    if (!data.empty() && data.back() == '\n') {
        data.pop_back();
    }
    return data;
}

std::optional<std::int64_t> ParseIntegerAttribute(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    const char* first = text.data();
    const char* last = text.data() + end;
    if (first != last && *first == '+') {
        ++first;
        // from_chars takes a minus sign of its own; "+-5" is not a number.
        if (first != last && *first == '-') {
            return std::nullopt;
        }
    }
    if (first == last) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || ptr != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> ReadIntegerAttribute(const std::string& path) {
    const auto text = ReadAttribute(path);
    if (!text) {
        return std::nullopt;
    }
    return ParseIntegerAttribute(*text);
}

} // namespace qmon::host
