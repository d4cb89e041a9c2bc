#pragma once
// The readings one hwmon chip offers: every channel of every attribute family found in its
// directory, with its label.

#include "host/hwmon/chips.h"
#include "host/sensors/family.h"

#include <string>
#include <vector>

namespace qmon::host {

struct ChipReading {
    const AttributeFamily* family = nullptr;
    std::string chip_key;
    std::string chip_name;
    int channel = 0;
    std::string label; // the chip's <prefix>N_label, empty when it has none

    // The channel's file with `suffix`: Attribute("_input") is "temp1_input".
    std::string Attribute(std::string_view suffix) const;
    // The channel's value file ("temp1_input", "pwm2").
    std::string InputAttribute() const { return Attribute(family->input_suffix); }
    // The channel's own name ("temp1", "pwm2").
    std::string ChannelName() const { return Attribute(""); }
};

// The chip's readings, by family in AttributeFamilies() order, then by channel number. A
// directory that cannot be listed has none.
std::vector<ChipReading> ScanChip(const HwmonChip& chip);

} // namespace qmon::host
