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

// UTF-16 when the second byte of `first` and of `second` are both zero. A name that
// cannot tell gives no evidence and leaves the decision to the other one: an absent (null)
// or empty name, whose second byte may lie past it, and the name "." (the local machine),
// which reads as "." in ANSI whichever form it was passed in. Without evidence from either
// name the mode is ANSI. Deciding reads the first byte of each name and the second only
// of a non-empty one. A one-character ANSI name other than "." still looks like UTF-16
// (its second byte is the terminator), so its caller must add two zero bytes after it.
StringMode DecideMode(const void* first, const void* second);

// A name in the call's form: ANSI bytes widened as signed 8-bit values, UTF-16 code units
// as they are. Null reads as empty. nullopt when the name is longer than the limits above;
// no byte past its terminator (or past the limit) is read.
std::optional<std::u16string> ReadName(const void* name, StringMode mode);

// Longest text result written, before its terminator: longer values are cut, so that a
// buffer of kMaxTextLength + 1 characters holds every result.
inline constexpr std::size_t kMaxTextLength = 255;

// Stores text in the call's form with its terminator: UTF-16 code units up to and
// including the first zero; in ANSI the low byte of each code unit up to and including
// the first zero low byte. At most kMaxTextLength characters come before the terminator
// (a UTF-16 surrogate pair is not split). Returns the bytes written.
std::size_t WriteText(void* buffer, std::u16string_view text, StringMode mode);

} // namespace qmon::wendry
