#include "engine/utf16.h"

#include "platform/utf8.h"

namespace qmon::engine {
using platform::AppendUtf8;

std::optional<std::string> DecodeUtf16LeZ(std::span<const std::uint8_t> field) {
    std::string out;
    const std::size_t units = field.size() / 2;
    auto unit_at = [&](std::size_t i) {
        return static_cast<std::uint16_t>(field[2 * i] | (field[2 * i + 1] << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint16_t unit = unit_at(i);
        if (unit == 0) {
            return out;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const std::uint16_t low = unit_at(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800u) << 10) + (low - 0xDC00u));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return std::nullopt;
}

} // namespace qmon::engine
