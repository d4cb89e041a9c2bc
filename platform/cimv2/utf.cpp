/*
 * Converts between UTF-8 and UTF-16 with malformed input replaced rather than refused, and
 * compares UTF-16 strings with only A to Z folded, so other letters must match exactly.
 */
#include "platform/cimv2/utf.h"

#include "platform/unicode.h"

#include <cstdint>

namespace qmon::cimv2 {
namespace {

char16_t LowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    return *platform::Utf8ToUtf16(text, platform::Malformed::Replace);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    return *platform::Utf16ToUtf8(text, platform::Malformed::Replace);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    // Folding maps one unit to one unit, so strings of different lengths can't be equal.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace qmon::cimv2
