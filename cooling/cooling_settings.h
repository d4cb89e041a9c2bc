#pragma once
// The fan controller's settings that a change made by the program can alter (the fans'
// modes and manual duties, the minimum-speed choice, every zone's limits), read from the
// controller so that a change that fails part-way can put each of them back.

#include "cooling/number.h"

#include <optional>
#include <string>
#include <vector>

namespace qmon::cooling {

class Cooling;
class Fan;
class Temp;

struct CoolingSettings {
    struct FanSetting {
        Fan* fan = nullptr;
        bool manual = false;
        int duty = 0; // percent; what a fan held by hand gets back
    };
    struct ZoneSetting {
        Temp* temp = nullptr;
        int kind = 0;                // TEMP_TYPE_ABSOLUTE or TEMP_TYPE_OFFSET
        Number low, all_on;          // degrees Celsius
        std::optional<Number> range; // absent while the controller holds none of the table
    };
    std::optional<bool> min_off; // absent on a board without system fans
    std::vector<FanSetting> fans;
    std::vector<ZoneSetting> zones;
};

// Reads every setting from the controller. `cpu_offset`: the processor zone's limits are
// offsets below the thermal limit. A failed read throws, and nothing has changed then.
CoolingSettings CaptureCoolingSettings(const Cooling& cooling, bool cpu_offset);

// Puts every setting back, the fans' modes first (a fan going back to manual gets its duty
// before the switch). A call that fails does not stop the others: the result names each
// setting that could not be put back (empty when all were).
std::vector<std::string> RestoreCoolingSettings(Cooling& cooling, const CoolingSettings& settings);

} // namespace qmon::cooling
