#include "wmi/string_mode.h"

#include <cstdint>
#include <cstring>

namespace qmon::wendry {
namespace {

// What a name says about the form. Only bytes that belong to the name in either form are
// read: the second byte only when the first is not zero, since a non-empty name has at
// least two bytes as ANSI (a character and the terminator) and as UTF-16 (one code unit).
enum class Evidence { None, Ansi, Utf16 };

Evidence EvidenceOf(const void* name) {
    if (name == nullptr) {
        return Evidence::None;
    }
    const auto* bytes = static_cast<const unsigned char*>(name);
    if (bytes[0] == 0) {
        // Empty: "" is one byte long, u"" two; the byte that would tell them apart may not
        // belong to the name.
        return Evidence::None;
    }
    if (bytes[1] != 0) {
        return Evidence::Ansi;
    }
    if (bytes[0] == '.') {
        // The local machine "." in ANSI, or u"." in UTF-16: read as ANSI both give ".",
        // while reading the ANSI one as UTF-16 would take two bytes past it.
        return Evidence::None;
    }
    return Evidence::Utf16;
}

} // namespace

StringMode DecideMode(const void* first, const void* second) {
    const Evidence a = EvidenceOf(first);
    const Evidence b = EvidenceOf(second);
    if (a == Evidence::Ansi || b == Evidence::Ansi) {
        return StringMode::Ansi;
    }
    if (a == Evidence::Utf16 || b == Evidence::Utf16) {
        return StringMode::Utf16;
    }
    return StringMode::Ansi; // no evidence: ANSI reads nothing past either name
}

std::optional<std::u16string> ReadName(const void* name, StringMode mode) {
    std::u16string out;
    if (name == nullptr) {
        return out;
    }
    const auto* bytes = static_cast<const unsigned char*>(name);
    if (bytes[0] == 0) {
        return out;
    }
    if (mode == StringMode::Ansi) {
        for (std::size_t i = 0;; ++i) {
            if (bytes[i] == 0) {
                return out;
            }
            if (i == kMaxAnsiNameLength) {
                return std::nullopt;
            }
            const auto widened = static_cast<std::int16_t>(static_cast<std::int8_t>(bytes[i]));
            out.push_back(static_cast<char16_t>(widened));
        }
    }
    for (std::size_t i = 0;; ++i) {
        char16_t unit;
        std::memcpy(&unit, bytes + 2 * i, sizeof unit);
        if (unit == 0) {
            return out;
        }
        if (i == kMaxUtf16NameLength) {
            return std::nullopt;
        }
        out.push_back(unit);
    }
}

std::size_t WriteText(void* buffer, std::u16string_view text, StringMode mode) {
    auto* out = static_cast<unsigned char*>(buffer);
    if (text.size() > kMaxTextLength) {
        std::size_t keep = kMaxTextLength;
        if (mode == StringMode::Utf16 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) {
            --keep; // a high surrogate whose low half would be cut off
        }
        text = text.substr(0, keep);
    }
    std::size_t n = 0;
    if (mode == StringMode::Utf16) {
        for (char16_t unit : text) {
            std::memcpy(out + 2 * n++, &unit, sizeof unit);
            if (unit == 0) {
                return 2 * n;
            }
        }
        const char16_t zero = 0;
        std::memcpy(out + 2 * n++, &zero, sizeof zero);
        return 2 * n;
    }
    for (char16_t unit : text) {
        const auto low = static_cast<unsigned char>(unit & 0xFF);
        out[n++] = low;
        if (low == 0) {
            return n;
        }
    }
    out[n++] = 0;
    return n;
}

} // namespace qmon::wendry
