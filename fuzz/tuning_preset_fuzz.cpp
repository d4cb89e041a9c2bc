// Feeds arbitrary bytes to the preset file parser. What it accepts must be written and read
// back unchanged; what it rejects must be rejected with the parser's own error.

#include "platform/error.h"
#include "tuning/preset_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qmon::tuning::PresetFile;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PresetFile file;
    try {
        file = PresetFile::Parse(text);
    } catch (const qmon::Error& e) {
        if (e.Text().rfind("The preset file is", 0) != 0) {
            std::abort();
        }
        return 0;
    }
    const std::string written = file.Serialize(); // a throw here is a finding
    const PresetFile again = PresetFile::Parse(written);
    if (!(again == file) || again.Serialize() != written) {
        std::abort();
    }
    // Every key reads back by its section and key.
    for (const auto& section : file.Sections()) {
        for (const auto& [key, value] : section.entries) {
            if (file.Get(section.name, key) != value) {
                std::abort();
            }
        }
    }
    return 0;
}
