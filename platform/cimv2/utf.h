#pragma once
// UTF-8 and UTF-16 conversions for the provider's strings. Malformed input never fails:
// each bad sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace qmon::cimv2 {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Case-insensitive comparison of ASCII letters; other code units compare exactly.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

} // namespace qmon::cimv2
