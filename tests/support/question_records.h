/*
 * Builds raw record bytes from small layout structs. OneOfRecord and NumericRecord start with a
 * zeroed buffer and place each field at a fixed offset through the Put helpers, so whatever is not
 * written stays zero, including the space after a short text. The helpers use at(), so writing
 * past the buffer throws, but nothing stops a long text from running into the next field.
 */
#pragma once
// Encoders of setup-question records in the store's layout, for building test records.

#include <cstdint>
#include <string>
#include <vector>

namespace qmon::engine::test {

struct OptionLayout {
    std::u16string text;
    std::uint16_t value = 0;
    std::uint8_t flags = 0;
    std::uint16_t key = 0;
};

struct OneOfLayout {
    std::uint16_t value_offset = 0;
    std::uint8_t value_length = 1;
    std::uint32_t default_value = 0;
    std::u16string question = u"Question";
    std::vector<OptionLayout> options;
};

struct NumericLayout {
    std::uint16_t value_offset = 0;
    std::uint8_t value_length = 1;
    std::uint16_t minimum = 0;
    std::uint16_t maximum = 0;
    std::uint16_t step = 1;
    std::uint16_t default_value = 0;
    std::u16string question = u"Numeric";
};

// Stores the low byte first whatever the host's byte order: 0x2233 becomes 0x33, 0x22.
inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

inline void PutText(std::vector<std::uint8_t>& b, std::size_t at, const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        Put16(b, at + 2 * i, static_cast<std::uint16_t>(text[i]));
    }
}

// A one-of record in an 8192-byte zero-filled buffer; NumberOfOptions is the option count
// unless `count_override` is given.
inline std::vector<std::uint8_t> OneOfRecord(const OneOfLayout& layout, int count_override = -1) {
    std::vector<std::uint8_t> b(8192, 0);
    b[0] = 5;
    Put16(b, 1, 4);
    PutText(b, 3, u"Q123");
    Put32(b, 67, layout.default_value);
    Put16(b, 71, layout.value_offset);
    b[73] = layout.value_length;
    // The slot runs from 74 to 329, room for 128 UTF-16 units; the help text written next would
    // overwrite anything longer.
    PutText(b, 74, layout.question);
    PutText(b, 330, u"Help");
    Put16(b, 1354,
          static_cast<std::uint16_t>(count_override >= 0 ? count_override : layout.options.size()));
    for (std::size_t i = 0; i < layout.options.size(); ++i) {
        // Each option takes 261 bytes: value 2, flags 1, key 2 and 256 for text. Option 1
        // therefore starts at 1633, and 26 whole options fit in the buffer.
        const std::size_t at = 1372 + 261 * i;
        Put16(b, at, layout.options[i].value);
        b[at + 2] = layout.options[i].flags;
        Put16(b, at + 3, layout.options[i].key);
        PutText(b, at + 5, layout.options[i].text);
    }
    return b;
}

inline std::vector<std::uint8_t> NumericRecord(const NumericLayout& layout) {
    std::vector<std::uint8_t> b(1377, 0);
    b[0] = 7;
    Put16(b, 1, 4);
    PutText(b, 3, u"Q420");
    // This offset is 67, not 71 as in the one-of record, because the default value is stored
    // later, at 79.
    Put16(b, 67, layout.value_offset);
    b[69] = layout.value_length;
    Put16(b, 70, layout.minimum);
    Put16(b, 72, layout.maximum);
    Put16(b, 74, layout.step);
    b[76] = 0x10;
    Put16(b, 77, 0x2233);
    Put16(b, 79, layout.default_value);
    PutText(b, 81, layout.question);
    PutText(b, 337, u"Help");
    return b;
}

} // namespace qmon::engine::test
