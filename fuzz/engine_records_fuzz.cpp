// Feeds arbitrary bytes to the platform data record parser. It either parses or fails with
// its own error; a parsed result must be consistent with the bytes it came from.

#include "engine/platform_data_records.h"
#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const qmon::engine::PlatformData parsed =
            qmon::engine::ParsePlatformDataRecords({data, size});
        // Every step takes at least 5 bytes of input, except whole-MHz ranges (at most
        // kMaxFsbRangeSteps per 17-byte record).
        const std::size_t bound = (size / 5) + (size / 17 + 1) * qmon::engine::kMaxFsbRangeSteps;
        if (parsed.fsbFrequencySSDList.size() + parsed.pciFrequencySSDList.size() +
                parsed.pcieFrequencySSDList.size() >
            bound) {
            std::abort();
        }
        if (size < 8 && (parsed.CPU_Multiplier != 16 || !parsed.fsbFrequencySSDList.empty())) {
            std::abort();
        }
    } catch (const qmon::Error& e) {
        if (!e.Is(qmon::error_kind::kInternal)) {
            std::abort();
        }
    }
    return 0;
}
