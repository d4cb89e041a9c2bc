/*
 * Decodes integers, floats and raw slices at offsets the caller supplies. There is no cursor, so
 * reads may come in any order. The typed reads all end in Bytes, which makes the single range
 * check. Both the reader and the slices it returns are views, so the underlying buffer must
 * outlive them.
 */
#pragma once
// Bounds-checked little-endian reads from a byte span. Every read that would pass the end
// throws qmon::Error("INTERNAL_ERROR", ...) with the caller's description of what was read.

#include "platform/error.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace qmon::engine {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    // True when `count` bytes from `offset` lie within the span.
    bool Fits(std::size_t offset, std::size_t count) const {
        // Subtracting after the first test avoids offset + count, which could wrap for huge
        // values. With 10 bytes, offset 8 and count 2 fit, count 3 does not, and offset 10 fits
        // only with count 0.
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    std::uint8_t U8(std::size_t offset, const char* what) const {
        return Bytes(offset, 1, what)[0];
    }
    std::uint16_t U16(std::size_t offset, const char* what) const {
        const auto b = Bytes(offset, 2, what);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t U32(std::size_t offset, const char* what) const {
        const auto b = Bytes(offset, 4, what);
        // Each byte is widened before its shift, since a promoted int could not hold a top byte of
        // 128 or more shifted by 24.
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    float F32(std::size_t offset, const char* what) const {
        const std::uint32_t bits = U32(offset, what);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::span<const std::uint8_t> Bytes(std::size_t offset, std::size_t count,
                                        const char* what) const {
        if (!Fits(offset, count)) {
            throw Error(error_kind::kInternal,
                        std::string(what) + " at byte " + std::to_string(offset) + " (" +
                            std::to_string(count) + " bytes) runs past the " +
                            std::to_string(bytes_.size()) + " valid bytes");
        }
        return bytes_.subspan(offset, count);
    }

private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace qmon::engine
