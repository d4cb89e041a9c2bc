#pragma once
// Reads of single sysfs attributes. An attribute is one short value; a read takes at most
// one page, never waits on a file that is not a regular file (a FIFO or a device planted in
// a test tree, or a path the root redirects), and never throws.

#include <cstdint>
#include <optional>
#include <string>

namespace qmon::host {

// The most bytes an attribute may hold: sysfs hands out at most one page per attribute.
inline constexpr std::size_t kMaxAttributeBytes = 4096;

// The attribute's text without its trailing newline, or nothing when the file is missing,
// is not a regular file, cannot be read (a driver may answer EIO or ENXIO while a chip is
// asleep) or is longer than kMaxAttributeBytes.
std::optional<std::string> ReadAttribute(const std::string& path);

// A decimal integer attribute ("45000\n", "-273000"), or nothing when the file cannot be
// read or holds anything but one integer in range.
std::optional<std::int64_t> ReadIntegerAttribute(const std::string& path);

// The integer in `text` (an optional sign, decimal digits, optional trailing whitespace), or
// nothing. Split out so that the parser can be tested and fuzzed without files.
std::optional<std::int64_t> ParseIntegerAttribute(const std::string& text);

} // namespace qmon::host
