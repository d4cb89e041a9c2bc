#include "engine/platform_data_records.h"

#include "engine/byte_reader.h"
#include "engine/engine_constants.h"
#include "platform/error.h"

#include <string>

namespace qmon::engine {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kFirstWordSize = 4;

std::string RecordName(std::uint32_t type, std::size_t offset) {
    return "platform data record of type " + std::to_string(type) + " at byte " +
           std::to_string(offset);
}

// Checks that `count` entries of `entry_size` bytes fit after `offset`, before any is read,
// so that a huge count fails at once rather than after a long walk.
void RequireEntries(const ByteReader& reader, std::size_t offset, std::uint32_t count,
                    std::size_t entry_size, const std::string& record) {
    const std::size_t available = reader.size() - offset;
    if (count > available / entry_size) {
        throw Error(error_kind::kInternal, record + " announces " + std::to_string(count) +
                                               " entries of " + std::to_string(entry_size) +
                                               " bytes, but only " + std::to_string(available) +
                                               " bytes remain");
    }
}

void ReadBusSteps(const ByteReader& reader, std::size_t& offset, std::uint32_t count,
                  const std::string& record, std::vector<BusStep>& steps) {
    RequireEntries(reader, offset, count, 5, record);
    for (std::uint32_t i = 0; i < count; ++i) {
        BusStep step;
        step.option_value = static_cast<std::int8_t>(reader.U8(offset, "bus step option"));
        step.frequency = reader.F32(offset + 1, "bus step frequency");
        steps.push_back(step);
        offset += 5;
    }
}

} // namespace

std::string FsbPercentLabel(std::int8_t direction, std::int8_t percent) {
    if (percent == 0) {
        return "Default";
    }
    if (direction != 0 && direction != 1) {
        return "";
    }
    std::string label(1, direction == 1 ? '-' : '+');
    label += std::to_string(percent);
    label += ".0%";
    return label;
}

namespace {
// Types 0 to 8 take values from their payload; the others are skipped whole.
bool RecordUsesPayload(std::uint32_t type) {
    return type <= 8;
}

// Type 2: the front-side bus steps as percentages of the base clock.
void ReadFsbPercentSteps(const ByteReader& reader, std::size_t& offset, std::uint32_t count,
                         const std::string& record, PlatformData& data) {
    data.FsbUsesPercentage = 1;
    RequireEntries(reader, offset, count, 6, record);
    for (std::uint32_t i = 0; i < count; ++i) {
        FsbStep step;
        step.direction = static_cast<std::int8_t>(reader.U8(offset, "FSB direction"));
        const auto percent = static_cast<std::int8_t>(reader.U8(offset + 1, "percent"));
        step.value = percent;
        step.frequency = reader.F32(offset + 2, "FSB frequency");
        step.label = FsbPercentLabel(step.direction, percent);
        data.fsbFrequencySSDList.push_back(std::move(step));
        offset += 6;
    }
}

// Type 7: the processor information word. Flags are only ever set, never cleared, by a later
// record.
void ReadProcessorInfo(std::uint32_t word, PlatformData& data) {
    data.ProcessorInfo = word;
    if (word & UNCONSTRAINED_MASK) {
        data.ProcessorInfoUnconstrained = 1;
    }
    if (word & UNLOCKED_MASK) {
        data.ProcessorInfoUnlocked = 1;
    }
    if (word & ARDANE_MASK) {
        data.ProcessorInfoArdane = 1;
    }
    if (word & BRESSEL_MASK) {
        data.ProcessorInfoBressel = 1;
    }
}

// Type 8: the front-side bus range in whole MHz (minimum in `minimum`, then the maximum and
// the step), which lists every whole MHz from the minimum up to, not including, the maximum.
void ReadFsbRange(const ByteReader& reader, std::size_t& offset, std::uint32_t minimum,
                  const std::string& record, PlatformData& data) {
    if (!reader.Fits(offset, 5)) {
        throw Error(error_kind::kInternal, record + " is cut short: its maximum and step run " +
                                               "past the " + std::to_string(reader.size()) +
                                               " valid bytes");
    }
    data.fsbFrequencyMin = minimum;
    data.fsbFrequencyMax = reader.U32(offset, "FSB maximum");
    data.fsbFrequencyStep = static_cast<std::int8_t>(reader.U8(offset + 4, "FSB step"));
    offset += 5;
    if (data.fsbFrequencyMax > data.fsbFrequencyMin &&
        data.fsbFrequencyMax - data.fsbFrequencyMin > kMaxFsbRangeSteps) {
        throw Error(error_kind::kInternal,
                    record + " gives an FSB range of " + std::to_string(data.fsbFrequencyMin) +
                        " to " + std::to_string(data.fsbFrequencyMax) + " MHz, more than " +
                        std::to_string(kMaxFsbRangeSteps) + " steps");
    }
    for (std::uint32_t f = data.fsbFrequencyMin; f < data.fsbFrequencyMax; ++f) {
        FsbStep step;
        step.direction = 0;
        step.value = f;
        step.frequency = f;
        step.label = std::to_string(f);
        data.fsbFrequencySSDList.push_back(std::move(step));
    }
}

} // namespace

PlatformData ParsePlatformDataRecords(std::span<const std::uint8_t> bytes) {
    PlatformData data;
    const ByteReader reader(bytes);
    std::size_t offset = 0;
    // A record is read while its whole 8-byte header lies within the valid bytes.
    while (reader.Fits(offset, kHeaderSize)) {
        const std::size_t start = offset;
        const std::uint32_t type = reader.U32(offset, "record type");
        const std::string record = RecordName(type, start);
        if (!reader.Fits(offset + kHeaderSize, kFirstWordSize)) {
            // A header of a type that takes nothing from its payload may end the bytes.
            if (!RecordUsesPayload(type)) {
                break;
            }
            throw Error(error_kind::kInternal, record + " is cut short: its first payload word " +
                                                   "runs past the " +
                                                   std::to_string(reader.size()) + " valid bytes");
        }
        const std::uint32_t word = reader.U32(offset + kHeaderSize, "first payload word");
        offset += kHeaderSize + kFirstWordSize;

        switch (type) {
        case 0:
            data.CurrentMemoryFrequency = word;
            break;
        case 1:
            data.tControl = static_cast<std::int32_t>(word);
            break;
        case 2:
            ReadFsbPercentSteps(reader, offset, word, record, data);
            break;
        case 3:
            ReadBusSteps(reader, offset, word, record, data.pciFrequencySSDList);
            break;
        case 4:
            ReadBusSteps(reader, offset, word, record, data.pcieFrequencySSDList);
            break;
        case 5:
            data.CPU_Multiplier = word;
            break;
        case 6:
            data.BoardFormFactor = word;
            break;
        case 7:
            ReadProcessorInfo(word, data);
            break;
        case 8:
            ReadFsbRange(reader, offset, word, record, data);
            break;
        default:
            break; // a type with no meaning here consumes its 12 bytes
        }
    }
    return data;
}

} // namespace qmon::engine
