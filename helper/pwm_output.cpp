/*
 * Reads and writes the sysfs attributes of one pwm channel inside a chip directory. Paths are
 * built from the directory and a name derived from the channel, and nothing is cached, so each
 * query looks at the file system again. Both writers go through Write, which reports failure in
 * its outcome, not by throwing.
 */
#include "helper/pwm_output.h"

#include "helper/attribute_names.h"
#include "host/hwmon/attribute.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qmon::helper {
namespace {

// lstat does not follow links, so a symlink counts as no attribute even when its target is a
// regular file.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Tests the mode bits, not the caller's own rights, which for root would say little: 0444 gives
// false, while 0644 has the owner's write bit and gives true.
bool HasWriteBit(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

PwmOutput::PwmOutput(std::string chip_dir, unsigned channel)
    : dir_(std::move(chip_dir)), channel_(channel) {}

std::string PwmOutput::Path(const std::string& attribute) const {
    return dir_ + "/" + attribute;
}

bool PwmOutput::Exists() const {
    return IsRegularFile(Path(DutyAttribute(channel_)));
}

bool PwmOutput::HasEnable() const {
    return IsRegularFile(Path(EnableAttribute(channel_)));
}

bool PwmOutput::Writable() const {
    if (!HasWriteBit(Path(DutyAttribute(channel_)))) {
        return false;
    }
    // A channel without an enable file needs only a writable duty; one that has it needs both,
    // since its mode must be changeable too.
    return !HasEnable() || HasWriteBit(Path(EnableAttribute(channel_)));
}

std::optional<std::int64_t> PwmOutput::ReadDuty() const {
    return host::ReadIntegerAttribute(Path(DutyAttribute(channel_)));
}

std::optional<std::int64_t> PwmOutput::ReadEnable() const {
    return host::ReadIntegerAttribute(Path(EnableAttribute(channel_)));
}

std::optional<std::int64_t> PwmOutput::ReadFanRpm() const {
    return host::ReadIntegerAttribute(Path(FanInputAttribute(channel_)));
}

std::optional<std::string> PwmOutput::ReadFanLabel() const {
    return host::ReadAttribute(Path(FanLabelAttribute(channel_)));
}

WriteOutcome PwmOutput::WriteDuty(std::int64_t duty) const {
    return Write(DutyAttribute(channel_), duty);
}

WriteOutcome PwmOutput::WriteEnable(std::int64_t mode) const {
    return Write(EnableAttribute(channel_), mode);
}

// Checks the name against the allowed list before touching the file system. The value's range is
// not checked here, so callers must do that.
WriteOutcome PwmOutput::Write(const std::string& attribute, std::int64_t value) const {
    WriteOutcome outcome;
    const std::string path = Path(attribute);
    if (!IsAllowedAttribute(attribute)) {
        outcome.error = attribute + " is not an attribute the helper may write";
        return outcome;
    }
    if (!HasWriteBit(path)) {
        outcome.error = path + " is not writable";
        return outcome;
    }
    // O_NOFOLLOW: the attribute itself is never a link; sysfs ignores O_TRUNC, a test tree
    // needs it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        outcome.error = path + ": " + std::strerror(errno);
        return outcome;
    }
    const std::string text = std::to_string(value);
    ssize_t n = 0;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    // close may overwrite errno, so the write's error is kept first.
    const int write_errno = errno;
    const bool closed = ::close(fd) == 0;
    // A partial write is a failure: 255 is three bytes, so a result of 2 reports "short write".
    if (n != static_cast<ssize_t>(text.size())) {
        outcome.error = path + ": " + (n < 0 ? std::strerror(write_errno) : "short write");
    } else if (!closed) {
        outcome.error = path + ": " + std::strerror(errno);
    } else {
        outcome.written = true;
    }
    // Read back even after a failed write, so the caller can compare what the attribute now holds
    // with what was asked; the early returns above skip this.
    outcome.read_back = host::ReadIntegerAttribute(path);
    return outcome;
}

} // namespace qmon::helper
