/*
 * Builds the complete output as one string, either as lines or as JSON, and writes nothing itself.
 * Names from outside pass through ValidUtf8 before any escaping, so the later steps can work byte
 * by byte: in valid UTF-8 the bytes of a longer sequence are all 0x80 or above and can't be
 * mistaken for quotes or control characters. An absent value is printed as "--" in a line and as
 * null in JSON.
 */
#include "host/cli/reading_format.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace qmon::host {

namespace {

constexpr const char* kReplacement = "\xef\xbf\xbd"; // U+FFFD

// The length of the well-formed UTF-8 sequence at `i`, or 0.
std::size_t SequenceLength(const std::string& s, std::size_t i) {
    // The caller must pass an i below s.size(), since the lead byte is read without a check.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the bounds of the second byte, which rule out overlong
    unsigned char high = 0xbf; // forms, surrogates and code points above U+10FFFF
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // For example, e0 80 80 would be an overlong form of zero, so after e0 the second byte
        // must be at least a0. After ed it may be at most 9f, because ed a0 starts the surrogates.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off at the end of the text is refused before
    // its second byte is read.
    if (s.size() - i < length || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) {
            return 0;
        }
    }
    return length;
}

// A name for one line: valid UTF-8, control characters as '?'.
std::string LineText(const std::string& text) {
    std::string out = ValidUtf8(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            c = '?';
        }
    }
    return out;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : ValidUtf8(text)) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (u < 0x20 || u == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(u));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Writes the shortest text that reads back as the same double, so 0.1 stays 0.1, and takes no
// notice of the locale. The value must be finite, as JSON has no form for infinity or NaN;
// ReadBoard leaves such readings without a value.
std::string JsonNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string ValidUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = SequenceLength(text, i);
        if (length == 0) {
            out += kReplacement;
            // Only one byte is skipped, so a good character right after a bad one survives: c3 28
            // becomes U+FFFD and "(".
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string FormatLines(const std::vector<BoardReading>& readings) {
    std::string out;
    for (const BoardReading& r : readings) {
        std::string value = "--";
        if (r.value) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*f", components::KindInfo(r.kind).decimals,
                          *r.value);
            value = buffer;
        }
        out += LineText(r.chip) + "/" + LineText(r.label) + ": " + value + " " +
               std::string(KindUnit(r.kind)) + "\n";
    }
    return out;
}

std::string FormatJson(const std::vector<BoardReading>& readings) {
    std::string out = "[";
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const BoardReading& r = readings[i];
        // The separator goes before each object, which avoids a trailing comma. With no readings
        // the result is "[]" and a newline.
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"chip\": " + JsonString(r.chip) + ", \"label\": " + JsonString(r.label) +
               ", \"kind\": " + JsonString(std::string(KindName(r.kind))) +
               ", \"value\": " + (r.value ? JsonNumber(*r.value) : "null") +
               ", \"unit\": " + JsonString(std::string(KindUnit(r.kind))) +
               ", \"zone\": " + (r.zone ? JsonString(*r.zone) : "null") + "}";
    }
    out += readings.empty() ? "]\n" : "\n]\n";
    return out;
}

} // namespace qmon::host
