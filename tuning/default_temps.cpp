#include "tuning/default_temps.h"

#include <array>

namespace qmon::tuning {
namespace {

using cooling::Number;

// One row: the three presets that share it, then the nine values in the order CPU low,
// range, all-on; zone A low, range, all-on; zone B low, range, all-on.
struct Row {
    std::array<const char*, 2> sections;
    std::array<Number, 9> values;
};

constexpr std::array<const char*, 9> kFields = {
    "CPUZoneTempLow", "CPUZoneTempRange", "CPUZoneTempAllOn", "ZoneATempLow",   "ZoneATempRange",
    "ZoneATempAllOn", "ZoneBTempLow",     "ZoneBTempRange",   "ZoneBTempAllOn",
};

DefaultTempTable Build(const std::array<Row, 3>& rows) {
    DefaultTempTable table;
    for (const Row& row : rows) {
        for (const char* section : row.sections) {
            for (std::size_t i = 0; i < kFields.size(); ++i) {
                table[std::string(kFields[i]) + section] = row.values[i];
            }
        }
    }
    return table;
}

} // namespace

// Lows and all-on limits are whole degrees where the table gives whole degrees; ranges are
// entries of the zone range table and so always fractions.
const DefaultTempTable& DefaultTemps742and752ATX() {
    static const DefaultTempTable table = Build({{
        {{"preset one", "preset low"}, {-10, 10.0, 3, 50, 8.0, 65, 60, 8.0, 75}},
        {{"preset two", "preset medium"}, {-10, 10.0, 3, 45, 13.33, 65, 55, 13.33, 75}},
        {{"preset three", "preset high"}, {-20, 20.0, 3, 40, 10.0, 55, 50, 10.0, 65}},
    }});
    return table;
}

const DefaultTempTable& DefaultTemps742and752BTX() {
    static const DefaultTempTable table = Build({{
        {{"preset one", "preset low"}, {-6.67, 6.67, 3, 90, 2.0, 110, 50, 2.0, 63}},
        {{"preset two", "preset medium"}, {-6.67, 6.67, 3, 85, 6.67, 110, 45, 6.67, 63}},
        {{"preset three", "preset high"}, {-16, 16.0, 3, 80, 3.33, 100, 40, 3.33, 53}},
    }});
    return table;
}

const DefaultTempTable* DefaultTempsFor(engine::FirstRunTemps temps) {
    switch (temps) {
    case engine::FirstRunTemps::kAtx:
        return &DefaultTemps742and752ATX();
    case engine::FirstRunTemps::kBtx:
        return &DefaultTemps742and752BTX();
    case engine::FirstRunTemps::kNone:
        break;
    }
    return nullptr;
}

} // namespace qmon::tuning
