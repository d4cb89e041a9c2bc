/*
 * Serialises a profile and the boot facts into one byte vector of back-to-back records. Each
 * record is a 32-bit type, a 32-bit length and a payload, little-endian and without padding.
 * BuildPlatformRecords drives a Writer through them in a fixed order, and exactly one of the two
 * FSB records is present, picked by profile.fsbPercent.
 */
#include "board/core/platform_records.h"

#include <cstring>

namespace qmon::board {
namespace {

// Remembers a single start position, so records cannot be nested and each Open needs its Close
// before the next Open.
class Writer {
public:
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out_.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
        }
    }
    void F32(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    // Opens a record; Close() fills in its length.
    void Open(std::uint32_t type) {
        start_ = out_.size();
        U32(type);
        U32(0);
    }
    void Close() {
        // The length counts the 8 header bytes too, so a Simple record has length 12 and a reader
        // reaches the next record by adding the length to the start of this one.
        const auto length = static_cast<std::uint32_t>(out_.size() - start_);
        for (int i = 0; i < 4; ++i) {
            out_[start_ + 4 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>((length >> (8 * i)) & 0xFF);
        }
    }
    void Simple(std::uint32_t type, std::uint32_t word) {
        Open(type);
        U32(word);
        Close();
    }
    std::vector<std::uint8_t> Take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
    std::size_t start_ = 0;
};

} // namespace

std::vector<std::uint8_t> BuildPlatformRecords(const Profile& profile, const BootFacts& facts) {
    Writer w;
    w.Simple(kRecordMemoryFrequency, facts.memoryFrequency);
    w.Simple(kRecordTControl, static_cast<std::uint32_t>(profile.tControl));
    if (profile.fsbPercent) {
        const std::vector<FsbPercentStep> steps = FsbPercentSteps(profile, facts.base[0]);
        w.Open(kRecordFsbPercentSteps);
        w.U32(static_cast<std::uint32_t>(steps.size()));
        // Each step takes 6 bytes, so three steps give a record length of 8 + 4 + 18 = 30.
        for (const FsbPercentStep& s : steps) {
            w.U8(static_cast<std::uint8_t>(s.direction));
            w.U8(static_cast<std::uint8_t>(s.percent));
            w.F32(s.frequency);
        }
        w.Close();
    } else {
        w.Open(kRecordFsbMhzRange);
        w.U32(profile.fsbMinMHz);
        w.U32(profile.fsbMaxMHz);
        w.U8(1);
        w.Close();
    }
    w.Open(kRecordPciSteps);
    w.U32(static_cast<std::uint32_t>(profile.pciSteps.size()));
    for (std::size_t i = 0; i < profile.pciSteps.size(); ++i) {
        // The index is written as one byte; ReadClock caps both step lists at 26 entries.
        w.U8(static_cast<std::uint8_t>(i));
        w.F32(static_cast<float>(StepFrequency(profile.pciSteps[i])));
    }
    w.Close();
    w.Open(kRecordPcieSteps);
    w.U32(static_cast<std::uint32_t>(profile.pcieSteps.size()));
    for (std::size_t i = 0; i < profile.pcieSteps.size(); ++i) {
        w.U8(static_cast<std::uint8_t>(i));
        w.F32(static_cast<float>(StepFrequency(profile.pcieSteps[i])));
    }
    w.Close();
    w.Simple(kRecordMultiplier, facts.multiplier);
    w.Simple(kRecordFormFactor, profile.formFactor);
    w.Simple(kRecordProcessorInfo, profile.processorInfo);
    w.Open(kRecordMemoryTimings);
    for (int t : facts.timings) {
        w.U8(static_cast<std::uint8_t>(t));
    }
    w.Close();
    return w.Take();
}

} // namespace qmon::board
