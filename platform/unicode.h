#pragma once
// The one UTF-8 / UTF-16 codec of the program. Header-only, so the libraries that must not
// link the platform layer (the WMI provider, the virtual board's components) use it too.
//
// Malformed input is handled by the caller's policy:
//   Malformed::Replace  every byte that does not begin a valid UTF-8 sequence, and every
//                       unpaired surrogate, becomes one U+FFFD; decoding goes on after it.
//   Malformed::Reject   the conversion gives no result at all.
// A valid UTF-8 sequence is the shortest form of a code point up to U+10FFFF that is not a
// surrogate; anything else (overlong forms such as C0 80, surrogates such as ED A0 80,
// truncated sequences, stray continuation bytes, F5..FF) is malformed.

#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qmon::platform {

enum class Malformed { Replace, Reject };

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

inline constexpr bool IsSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// One UTF-8 sequence read at `text[at]`: its code point and length, or absent when the
// byte at `at` does not begin a valid sequence. Never reads past the end of `text`.
struct Utf8Sequence {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

inline std::optional<Utf8Sequence> ReadUtf8Sequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < 0x80) {
        return Utf8Sequence{lead, 1};
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt; // a continuation byte or F8..FF
    }
    if (length > text.size() - at) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || IsSurrogate(cp)) {
        return std::nullopt;
    }
    return Utf8Sequence{cp, length};
}

inline bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<Utf8Sequence> sequence = ReadUtf8Sequence(text, i);
        if (!sequence) {
            return false;
        }
        i += sequence->length;
    }
    return true;
}

inline void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

inline std::optional<std::u16string> Utf8ToUtf16(std::string_view text, Malformed policy) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::optional<Utf8Sequence> sequence = ReadUtf8Sequence(text, i)) {
            AppendUtf16(out, sequence->codePoint);
            i += sequence->length;
        } else if (policy == Malformed::Reject) {
            return std::nullopt;
        } else {
            out.push_back(static_cast<char16_t>(kReplacementCharacter));
            ++i;
        }
    }
    return out;
}

inline std::optional<std::string> Utf16ToUtf8(std::u16string_view text, Malformed policy) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (IsSurrogate(cp)) {
            if (policy == Malformed::Reject) {
                return std::nullopt;
            }
            cp = kReplacementCharacter;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// The code units of little-endian UTF-16 bytes; an odd last byte is left out.
inline std::u16string Utf16LeUnits(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                              (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    }
    return units;
}

} // namespace qmon::platform
