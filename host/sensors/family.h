#pragma once
// The hwmon attribute families the host board reads are the reading kinds
// (components/reading_kinds.h): each kind's row says its channel prefix, value file, scale,
// plausible range and threshold files.

#include "components/reading_kinds.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::host {

using components::ConvertRaw;
using components::ReadingKind;
using AttributeFamily = components::ReadingKindInfo;

// Every family, in the order readings are listed.
const std::vector<const AttributeFamily*>& AttributeFamilies();

// The channel number when `file` is prefix + N + suffix with N a decimal number without
// leading zeros; nothing otherwise ("pwm1_enable" is not a duty channel).
std::optional<int> MatchChannel(std::string_view file, std::string_view prefix,
                                std::string_view suffix);

// The channel names of every family, for a message: "temp<N>, fan<N>, in<N> or pwm<N>".
std::string ChannelPatterns();

} // namespace qmon::host
