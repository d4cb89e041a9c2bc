#pragma once
// The two forms in which callers pass names and receive text: 8-bit (ANSI) or UTF-16.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qmon::wendry {

enum class StringMode { Ansi, Utf16 };

// Longest ANSI name accepted (66 code units with the terminator).
inline constexpr std::size_t kMaxAnsiNameLength = 65;
// Longest UTF-16 name read; a longer one is taken as unterminated.
inline constexpr std::size_t kMaxUtf16NameLength = 4096;

// UTF-16 when the second byte of `first` and of `second` are both zero. An empty name
// (first byte zero) is one byte long in ANSI, so its second byte is not read: it counts
// as ANSI. A null name counts for neither form; two null names give ANSI. Choosing ANSI
// for a UTF-16 name reads no byte past it (UTF-16 text has a zero byte at the latest in
// its terminator); the reverse could.
StringMode DecideMode(const void* first, const void* second);

// A name in the call's form: ANSI bytes widened as signed 8-bit values, UTF-16 code units
// as they are. Null reads as empty. nullopt when the name is longer than the limits above;
// no byte past its terminator (or past the limit) is read.
std::optional<std::u16string> ReadName(const void* name, StringMode mode);

// Stores text in the call's form with its terminator: UTF-16 code units up to and
// including the first zero; in ANSI the low byte of each code unit up to and including
// the first zero low byte. Returns the bytes written.
std::size_t WriteText(void* buffer, std::u16string_view text, StringMode mode);

} // namespace qmon::wendry
