// Feeds arbitrary bytes to the ".reg" file parser. Whatever it accepts must be written and
// read back unchanged; whatever it rejects must be rejected as a registry file error.

#include "platform/error.h"
#include "platform/reg_file_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qmon::platform;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegKey root;
    try {
        root = ParseRegFile(text);
    } catch (const qmon::Error& e) {
        if (e.Kind() != kRegFileError || e.Text().rfind("line ", 0) != 0) {
            std::abort();
        }
        return 0;
    }
    const std::string written = FormatRegFile(root);
    const RegKey again = ParseRegFile(written); // a throw here is a finding too
    if (!(again == root) || FormatRegFile(again) != written) {
        std::abort();
    }
    return 0;
}
