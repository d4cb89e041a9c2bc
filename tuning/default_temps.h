#pragma once
// The first-run temperatures of the presets, in degrees Celsius (the processor zone's low and
// all-on limits relative to the thermal limit), for chipsets 742, 752 and 772 on ATX and BTX
// boards.

#include "cooling/number.h"

#include <map>
#include <optional>
#include <string>

namespace qmon::tuning {

// Keyed by a field name directly followed by the section name ("ZoneATempRangepreset two").
using DefaultTempTable = std::map<std::string, cooling::Number>;

const DefaultTempTable& DefaultTemps742and752ATX();
const DefaultTempTable& DefaultTemps742and752BTX();

// The table for a chipset and form factor (0 ATX, 1 BTX); absent for other boards.
const DefaultTempTable* DefaultTempsFor(const std::string& chipset, std::uint32_t form_factor);

} // namespace qmon::tuning
