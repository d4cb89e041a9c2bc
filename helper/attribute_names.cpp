/*
 * Builds attribute names from channel numbers, and checks names by consuming them from the front
 * until the remainder decides.
 */
#include "helper/attribute_names.h"

namespace qmon::helper {
namespace {

// Consumes a number from 1 to 9999 (no leading zero) from the front of `text`: channels and
// curve points count from 1.
bool TakeNumber(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
        ++n;
    }
    // Testing n first keeps text[0] from being read when the text is empty.
    if (n == 0 || text[0] == '0' || n > 4) {
        return false;
    }
    text.remove_prefix(n);
    return true;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

} // namespace

// For "pwm2_auto_point3_temp" the first two steps leave "_auto_point3_temp" and the next two leave
// "_temp", which is accepted.
bool IsAllowedAttribute(std::string_view name) {
    if (!TakePrefix(name, "pwm") || !TakeNumber(name)) {
        return false;
    }
    if (name.empty() || name == "_enable") {
        return true;
    }
    if (!TakePrefix(name, "_auto_point") || !TakeNumber(name)) {
        return false;
    }
    return name == "_pwm" || name == "_temp";
}

// The channel is not checked here: 0 gives "pwm0", which IsAllowedAttribute refuses.
std::string DutyAttribute(unsigned channel) {
    return "pwm" + std::to_string(channel);
}
std::string EnableAttribute(unsigned channel) {
    return DutyAttribute(channel) + "_enable";
}
std::string FanInputAttribute(unsigned channel) {
    return "fan" + std::to_string(channel) + "_input";
}
std::string FanLabelAttribute(unsigned channel) {
    return "fan" + std::to_string(channel) + "_label";
}

} // namespace qmon::helper
