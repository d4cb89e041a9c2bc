#pragma once
// The hwmon attribute families the host board reads: temperatures, fan speeds, voltages and
// fan outputs. Each family is one small description in a file of its own (temperature_family
// .cpp, ...) listed in families.cpp; a new family is a new file and one line there.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qmon::host {

enum class ReadingKind { Temperature, Fan, Voltage, Duty };

struct AttributeFamily {
    ReadingKind kind;
    std::string_view prefix;       // "temp": channels are temp1, temp2, ...
    std::string_view input_suffix; // "_input"; empty when the channel's own file is the value
    double scale;                  // the attribute's raw number divided by this is the value
    double min;                    // the plausible range of a value; outside it a chip is
    double max;                    // broken or the channel unconnected: no reading
    bool zero_is_no_reading;       // a temperature of exactly 0 comes from a dead sensor
    std::vector<std::string_view> high_suffixes; // thresholds, the first present wins
    std::vector<std::string_view> low_suffixes;
};

extern const AttributeFamily kTemperatureFamily;
extern const AttributeFamily kFanFamily;
extern const AttributeFamily kVoltageFamily;
extern const AttributeFamily kDutyFamily;

// Every family, in the order readings are listed.
const std::vector<const AttributeFamily*>& AttributeFamilies();

// The value of a raw attribute number in the family's unit, or nothing when it lies outside
// the plausible range.
std::optional<double> ConvertRaw(const AttributeFamily& family, std::int64_t raw);

// The channel number when `file` is prefix + N + suffix with N a decimal number without
// leading zeros; nothing otherwise ("pwm1_enable" is not a duty channel).
std::optional<int> MatchChannel(std::string_view file, std::string_view prefix,
                                std::string_view suffix);

} // namespace qmon::host
