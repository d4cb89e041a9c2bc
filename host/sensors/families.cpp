#include "host/sensors/family.h"

#include <cmath>

namespace qmon::host {

const std::vector<const AttributeFamily*>& AttributeFamilies() {
    static const std::vector<const AttributeFamily*> families = {&kTemperatureFamily, &kFanFamily,
                                                                 &kVoltageFamily, &kDutyFamily};
    return families;
}

std::optional<double> ConvertRaw(const AttributeFamily& family, std::int64_t raw) {
    if (raw == 0 && family.zero_is_no_reading) {
        return std::nullopt;
    }
    const double value = static_cast<double>(raw) / family.scale;
    if (!std::isfinite(value) || value < family.min || value > family.max) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> MatchChannel(std::string_view file, std::string_view prefix,
                                std::string_view suffix) {
    if (file.size() <= prefix.size() + suffix.size() || !file.starts_with(prefix) ||
        !file.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::string_view digits =
        file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    if (digits.size() > 6 || (digits.size() > 1 && digits[0] == '0')) {
        return std::nullopt;
    }
    int channel = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        channel = channel * 10 + (c - '0');
    }
    return channel;
}

} // namespace qmon::host
