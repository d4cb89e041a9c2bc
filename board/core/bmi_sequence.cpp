/*
 * Converts the fan and zone settings of a board state to a fixed-size byte block and back.
 * Encoding fills a zeroed block field by field and adds the checksum last, since it covers the
 * bytes before it. Loading checks size, header and checksum, then decodes into a copy that
 * replaces the caller's state once the last field has passed. Both directions use the same offsets
 * and scales, so a layout change must be made in both.
 */
#include "board/core/bmi_sequence.h"

#include "platform/error.h"

#include <cmath>

namespace qmon::board {
namespace {

// Layout: "BMI6", version 1, fan count, zone count, reserved; 8 bytes per fan output
// (manual, manual duty, minimum duty, min-off, association, smoothing in tenths of a second
// as u16, reserved); 6 bytes per zone (low i16, all-on i16, range in hundredths u16); zeros;
// a 16-bit checksum that makes the sum of all 16-bit little-endian words zero.
constexpr std::size_t kFans = 8;
// The fan entries start at 8 and take 8 bytes each, so three fit before this offset.
constexpr std::size_t kZonesAt = 32;

// Adds the words below `end`, which is expected to be even, and keeps the low 16 bits.
std::uint16_t Sum(const std::vector<std::uint8_t>& b, std::size_t end) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < end; i += 2) {
        sum += static_cast<std::uint32_t>(b[i] | (b[i + 1] << 8));
    }
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

[[noreturn]] void Fail(const std::string& why) {
    throw Error(error_kind::kBoardFile, "fan controller settings sequence: " + why);
}

} // namespace

std::vector<std::uint8_t> EncodeBmiSequence(const BoardState& s) {
    std::vector<std::uint8_t> b(kBmiSequenceSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    b[2] = 'I';
    b[3] = '6';
    b[4] = 1;
    b[5] = kFanOutputs;
    b[6] = kZones;
    for (std::size_t i = 0; i < kFanOutputs; ++i) {
        const FanChannel& f = s.fans[i];
        const std::size_t at = kFans + 8 * i;
        b[at] = static_cast<std::uint8_t>(f.manual);
        b[at + 1] = f.manualDuty;
        b[at + 2] = static_cast<std::uint8_t>(f.minPwm);
        b[at + 3] = static_cast<std::uint8_t>(f.minOff);
        b[at + 4] = static_cast<std::uint8_t>(f.association);
        // The cap keeps the result within 16 bits: 6000 seconds becomes 60000. A smoothing of 1.5
        // is stored as 15.
        Put16(b, at + 5,
              static_cast<std::uint16_t>(std::lround(std::min(f.smoothing, 6000.0) * 10)));
    }
    for (std::size_t i = 0; i < kZones; ++i) {
        const ZoneState& z = s.zones[i];
        const std::size_t at = kZonesAt + 6 * i;
        // Negative limits go through int16_t to keep their two's complement form: -10 is stored as
        // 0xFFF6.
        Put16(b, at, static_cast<std::uint16_t>(static_cast<std::int16_t>(z.low)));
        Put16(b, at + 2, static_cast<std::uint16_t>(static_cast<std::int16_t>(z.allOn)));
        Put16(b, at + 4, static_cast<std::uint16_t>(std::lround(z.range * 100)));
    }
    // A sum of 0x1234 gives 0xEDCC, and the two add up to 0x10000, which is zero in 16 bits. A sum
    // of 0 gives 0.
    Put16(b, kBmiSequenceSize - 2,
          static_cast<std::uint16_t>(0x10000 - Sum(b, kBmiSequenceSize - 2)));
    return b;
}

void ApplyBmiSequence(const std::vector<std::uint8_t>& b, BoardState& state) {
    if (b.size() != kBmiSequenceSize) {
        Fail("expected " + std::to_string(kBmiSequenceSize) + " bytes, found " +
             std::to_string(b.size()));
    }
    if (b[0] != 'B' || b[1] != 'M' || b[2] != 'I' || b[3] != '6' || b[4] != 1 ||
        b[5] != kFanOutputs || b[6] != kZones) {
        Fail("unknown format");
    }
    // Here the sum includes the checksum word itself.
    if (Sum(b, kBmiSequenceSize) != 0) {
        Fail("checksum mismatch");
    }
    // A field may fail after others have been decoded, so the work is done on a copy.
    BoardState s = state;
    for (std::size_t i = 0; i < kFanOutputs; ++i) {
        FanChannel& f = s.fans[i];
        const std::size_t at = kFans + 8 * i;
        // The two duty bytes need no test, as any byte value is a valid duty.
        if (b[at] > 1 || b[at + 3] > 1 || b[at + 4] > 3) {
            Fail("fan field out of range");
        }
        f.manual = b[at];
        f.manualDuty = b[at + 1];
        f.minPwm = b[at + 2];
        f.minOff = b[at + 3];
        f.association = b[at + 4];
        f.smoothing = Get16(b, at + 5) / 10.0;
    }
    for (std::size_t i = 0; i < kZones; ++i) {
        ZoneState& z = s.zones[i];
        const std::size_t at = kZonesAt + 6 * i;
        const auto low = static_cast<std::int16_t>(Get16(b, at));
        const auto all_on = static_cast<std::int16_t>(Get16(b, at + 2));
        const double range = Get16(b, at + 4) / 100.0;
        if (low < -128 || low > 127 || all_on < -128 || all_on > 127 || ZoneRangeIndex(range) < 0) {
            Fail("zone field out of range");
        }
        z.low = low;
        z.allOn = all_on;
        z.range = kZoneRanges[static_cast<std::size_t>(ZoneRangeIndex(range))];
    }
    state = s;
}

} // namespace qmon::board
