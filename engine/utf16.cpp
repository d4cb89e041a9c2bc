/*
 * Splits the field into UTF-16 units, then converts only the part before the terminator.
 */
#include "engine/utf16.h"

#include "platform/unicode.h"

namespace qmon::engine {

std::optional<std::string> DecodeUtf16LeZ(std::span<const std::uint8_t> field) {
    const std::u16string units = platform::Utf16LeUnits(
        std::string_view(reinterpret_cast<const char*>(field.data()), field.size()));
    // Searched by whole units, so the zero byte in 41 00 ends nothing.
    const std::size_t end = units.find(u'\0');
    if (end == std::u16string::npos) {
        return std::nullopt;
    }
    return platform::Utf16ToUtf8(std::u16string_view(units).substr(0, end),
                                 platform::Malformed::Replace);
}

} // namespace qmon::engine
