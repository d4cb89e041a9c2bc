// Feeds arbitrary bytes to the parser of integer sysfs attributes. What it accepts must be
// one optionally signed run of decimal digits (trailing blanks allowed) whose value prints
// back as those digits.

#include "host/hwmon/attribute.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = qmon::host::ParseIntegerAttribute(text);
    if (!value) {
        return 0;
    }
    std::string digits = text.substr(0, text.find_last_not_of(" \t\n") + 1);
    if (!digits.empty() && digits[0] == '+') {
        digits.erase(0, 1);
    }
    const bool negative = !digits.empty() && digits[0] == '-';
    const std::string magnitude = digits.substr(negative ? 1 : 0);
    if (magnitude.empty() || magnitude.find_first_not_of("0123456789") != std::string::npos) {
        std::abort();
    }
    // Leading zeros and "-0" are accepted; the value must still be the digits' value.
    const std::string printed = std::to_string(*value);
    const std::string trimmed =
        magnitude.substr(std::min(magnitude.find_first_not_of('0'), magnitude.size() - 1));
    const std::string expected = (negative && trimmed != "0" ? "-" : "") + trimmed;
    if (printed != expected) {
        std::abort();
    }
    return 0;
}
