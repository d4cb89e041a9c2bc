#pragma once
// The first-run temperatures of the presets, in degrees Celsius (the processor zone's low and
// all-on limits relative to the thermal limit), for chipsets 742, 752 and 772 on ATX and BTX
// boards.

#include "cooling/number.h"
#include "engine/board_traits.h"

#include <map>
#include <optional>
#include <string>

namespace qmon::tuning {

// Keyed by a field name directly followed by the section name ("ZoneATempRangepreset two").
using DefaultTempTable = std::map<std::string, cooling::Number>;

const DefaultTempTable& DefaultTemps742and752ATX();
const DefaultTempTable& DefaultTemps742and752BTX();

// The table the board's traits name; absent for the other boards.
const DefaultTempTable* DefaultTempsFor(engine::FirstRunTemps temps);

} // namespace qmon::tuning
