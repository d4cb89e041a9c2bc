/*
 * Thin wrappers over the platform codec; both dereference its result unchecked, relying on Replace
 * mode to yield one.
 */
#include "board/core/utf16.h"

#include "platform/unicode.h"

namespace qmon::board {

std::u16string Utf8ToUtf16(std::string_view text) {
    return *platform::Utf8ToUtf16(text, platform::Malformed::Replace);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    return *platform::Utf16ToUtf8(text, platform::Malformed::Replace);
}

} // namespace qmon::board
