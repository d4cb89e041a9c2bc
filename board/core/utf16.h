#pragma once
// UTF-8 <-> UTF-16 conversions for the firmware's text fields, through the program's codec
// (platform/unicode.h) with malformed input replaced.

#include <cstdint>
#include <string>
#include <string_view>

namespace qmon::board {

// UTF-8 to UTF-16 code units; malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace qmon::board
