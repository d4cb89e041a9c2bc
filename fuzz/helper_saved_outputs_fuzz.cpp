// The helper's file of saved outputs: any bytes parse without a crash, and what parses
// formats back to the same outputs.
#include "helper/saved_outputs.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = qmon::helper::ParseSavedOutputs(text);
    const auto again =
        qmon::helper::ParseSavedOutputs(qmon::helper::FormatSavedOutputs(parsed.outputs));
    if (again.outputs != parsed.outputs || !again.errors.empty()) {
        std::abort();
    }
    return 0;
}
