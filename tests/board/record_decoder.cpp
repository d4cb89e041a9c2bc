/*
 * Unpacks little-endian byte buffers into plain structs. DecodePlatformRecords walks a run of
 * records with a moving offset, while DecodeQuestionRecord reads one record at fixed offsets.
 * Integers and floats go through Le, whose bounds check turns a truncated buffer into
 * std::runtime_error. No state is kept between calls.
 */
#include "record_decoder.h"

#include <cstring>
#include <stdexcept>

namespace qmon::board::test {
namespace {

// The highest byte is taken first, so bytes 34 12 give 0x1234 on any host. A read that ends
// exactly at the buffer's end passes; bytes must be at most 4 to fit the result.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    if (at + static_cast<std::size_t>(bytes) > b.size()) {
        throw std::runtime_error("read past the end at " + std::to_string(at));
    }
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

double Float(const std::vector<std::uint8_t>& b, std::size_t at) {
    const std::uint32_t bits = Le(b, at, 4);
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
}

// bytes is the size of the whole field, and what follows the first zero unit is ignored: a
// 256-byte field holds at most 127 units and the zero.
std::u16string Utf16Field(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t bytes) {
    std::u16string s;
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const auto unit = static_cast<char16_t>(Le(b, at + i, 2));
        if (unit == 0) {
            return s;
        }
        s += unit;
    }
    throw std::runtime_error("text field without a terminating zero");
}

} // namespace

// Each unit is encoded alone, without joining surrogate pairs. U+00B0 takes the two-byte branch
// and becomes C2 B0.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

DecodedPlatform DecodePlatformRecords(const std::vector<std::uint8_t>& b) {
    DecodedPlatform d;
    std::size_t at = 0;
    // Fewer than eight bytes left end the walk quietly; eight to eleven enter the loop and make
    // the read at at + 8 throw.
    while (at + 7 < b.size()) {
        const std::uint32_t type = Le(b, at, 4);
        const std::uint32_t first = Le(b, at + 8, 4);
        // Steps over the 12-byte head, whose bytes 4 to 7 are not read, so a case with a payload
        // finds it at at and must advance past it.
        at += 12;
        d.types.push_back(type);
        switch (type) {
        case 0:
            d.memoryFrequency = first;
            break;
        case 1:
            d.tControl = first;
            break;
        case 5:
            d.multiplier = first;
            break;
        case 6:
            d.formFactor = first;
            break;
        case 7:
            d.processorInfo = first;
            break;
        case 2:
            d.fsbPercent = true;
            // first is a count here; an entry is two signed bytes and a float, 6 bytes in all, and
            // a byte of 0xFF becomes -1.
            for (std::uint32_t i = 0; i < first; ++i, at += 6) {
                d.fsbSteps.push_back({static_cast<std::int8_t>(Le(b, at, 1)),
                                      static_cast<std::int8_t>(Le(b, at + 1, 1)),
                                      Float(b, at + 2)});
            }
            break;
        case 3:
        case 4:
            for (std::uint32_t i = 0; i < first; ++i, at += 5) {
                (type == 3 ? d.pci : d.pcie)
                    .push_back({static_cast<std::int8_t>(Le(b, at, 1)), Float(b, at + 1)});
            }
            break;
        case 8:
            d.fsbMin = first;
            d.fsbMax = Le(b, at, 4);
            (void)Le(b, at + 4, 1);
            at += 5;
            // The upper bound is excluded: 200 and 203 give steps 200, 201 and 202.
            for (std::uint32_t f = d.fsbMin; f < d.fsbMax; ++f) {
                d.fsbSteps.push_back({0, static_cast<int>(f), static_cast<double>(f)});
            }
            break;
        // An unknown type still shows up in types and is taken to have no payload.
        default:
            break;
        }
    }
    return d;
}

DecodedQuestion DecodeQuestionRecord(const std::vector<std::uint8_t>& b, bool one_of) {
    DecodedQuestion q;
    q.kind = static_cast<std::uint8_t>(Le(b, 0, 1));
    const std::uint32_t uqi_length = Le(b, 1, 2);
    // The text field spans bytes 3 to 66 whatever the text's length, which is why both layouts go
    // on at 67.
    if (uqi_length > 64) {
        throw std::runtime_error("UQI text longer than its field");
    }
    q.uqiText.assign(reinterpret_cast<const char*>(&b[3]), uqi_length);
    if (one_of) {
        q.defaultValue = Le(b, 67, 4);
        q.offset = static_cast<std::uint16_t>(Le(b, 71, 2));
        q.length = static_cast<std::uint8_t>(Le(b, 73, 1));
        q.text = Utf16Field(b, 74, 256);
        q.help = Utf16Field(b, 330, 1024);
        const std::uint32_t n = Le(b, 1354, 2);
        std::memcpy(q.guid, &b[1356], 16);
        // An option takes 2 + 1 + 2 + 256 = 261 bytes, so 26 of them end at 8158 and pass, while
        // 27 would end at 8419.
        if (1372 + 261 * n > 8192) {
            throw std::runtime_error("more options than fit the buffer");
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::size_t at = 1372 + 261 * i;
            q.options.push_back({static_cast<std::uint16_t>(Le(b, at, 2)),
                                 static_cast<std::uint8_t>(Le(b, at + 2, 1)),
                                 static_cast<std::uint16_t>(Le(b, at + 3, 2)),
                                 Utf16Field(b, at + 5, 256)});
        }
    } else {
        q.offset = static_cast<std::uint16_t>(Le(b, 67, 2));
        q.length = static_cast<std::uint8_t>(Le(b, 69, 1));
        q.minimum = static_cast<std::uint16_t>(Le(b, 70, 2));
        q.maximum = static_cast<std::uint16_t>(Le(b, 72, 2));
        q.step = static_cast<std::uint16_t>(Le(b, 74, 2));
        // Bytes 76 to 78 are skipped, and the default is two bytes wide here against four in the
        // other layout.
        q.defaultValue = Le(b, 79, 2);
        q.text = Utf16Field(b, 81, 256);
        q.help = Utf16Field(b, 337, 1024);
        std::memcpy(q.guid, &b[1361], 16);
    }
    return q;
}

} // namespace qmon::board::test
