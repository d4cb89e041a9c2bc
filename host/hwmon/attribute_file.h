#pragma once
// One sysfs attribute kept open between reads: a read is one pread() at offset 0, which
// makes the driver answer afresh, instead of a lookup of the path, an open, a stat, reads
// and a close every time.
//
// The file is opened again by its path whenever a read through the kept descriptor fails (a
// device that went away answers ENODEV) and, outside sysfs (a recorded machine under a
// sysroot), whenever the kept file was unlinked or replaced since it was opened, so that a
// value always comes from the file the path names now. Reads follow the rules of
// ReadAttribute: regular files only, at most kMaxAttributeBytes, no waiting on a FIFO.
//
// Threads: one object is used by one thread at a time.

#include <cstdint>
#include <optional>
#include <string>

namespace qmon::host {

class AttributeFile {
public:
    AttributeFile() = default;
    explicit AttributeFile(std::string path);
    ~AttributeFile();
    AttributeFile(AttributeFile&& other) noexcept;
    AttributeFile& operator=(AttributeFile&& other) noexcept;
    AttributeFile(const AttributeFile&) = delete;
    AttributeFile& operator=(const AttributeFile&) = delete;

    const std::string& Path() const { return path_; }
    // The text without its trailing newline, or nothing (see ReadAttribute).
    std::optional<std::string> Read();
    // A decimal integer, or nothing (see ReadIntegerAttribute).
    std::optional<std::int64_t> ReadInteger();
    // Whether a descriptor is kept now (for tests).
    bool IsOpen() const { return fd_ >= 0; }

private:
    bool Open();
    void Close();
    // One read of the kept file: the byte count, -1 on a failed read, -2 when the file was
    // unlinked or replaced (the bytes are then stale).
    long ReadKept(char* buffer, std::size_t size);

    std::string path_;
    int fd_ = -1;
    bool checkLinks_ = false; // not sysfs: a file may be replaced under its name
};

} // namespace qmon::host
