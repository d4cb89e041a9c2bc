// Feeds arbitrary bytes to the host board's settings parser. It must accept or refuse with a
// host-config error naming a line; what it accepts must hold only well-formed references
// and names.

#include "host/sensors/host_config.h"
#include "platform/error.h"
#include "platform/unicode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void CheckRef(const qmon::host::ReadingRef& ref) {
    const auto at = ref.chip_key.find('@');
    if (at == 0 || at == std::string::npos || ref.channel.empty() ||
        ref.chip_key.find_first_of(" \t\n") != std::string::npos) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qmon::host::HostConfig config;
    try {
        config = qmon::host::ParseHostConfig(text);
    } catch (const qmon::Error& e) {
        if (e.Kind() != qmon::host::kHostConfigError || e.Text().rfind("line ", 0) != 0) {
            std::abort();
        }
        return 0;
    }
    for (const auto& [role, ref] : config.roles) {
        if (ref) {
            CheckRef(*ref);
        }
    }
    for (const auto& [ref, name] : config.names) {
        CheckRef(ref);
        if (name.empty() || name.size() > 64 || !qmon::platform::IsValidUtf8(name)) {
            std::abort();
        }
    }
    return 0;
}
