#pragma once
// Every reading a board's component libraries give, as a script wants it: a stable key, a
// label, a kind with its unit, the value (absent when there is no reading) and the zone the
// cooling model gives a temperature. The sensor library gives the temperatures, voltages
// and fan speeds; the fan controller gives the duty of each fan output it drives.

#include "components/component_apis.h"
#include "components/reading_kinds.h"

#include <optional>
#include <string>
#include <vector>

namespace qmon::host {

using components::ReadingKind;

struct BoardReading {
    std::string chip;  // the chip's stable key ("virtual" on a board without names)
    std::string label; // the reading's name on its chip
    ReadingKind kind = ReadingKind::kTemperature;
    std::optional<double> value;     // °C, rpm, V or %
    std::optional<std::string> zone; // "processor", "A", "B" or none
};

// The kind's name and unit (components/reading_kinds.h): "temperature", "°C".
std::string_view KindName(ReadingKind kind);
std::string_view KindUnit(ReadingKind kind);

// The calls a listing needs. `name` is the sensor library's optional GetSensorName (null
// for a board that does not name its sensors); `vornix` may be null for a board without a
// fan controller.
struct BoardCalls {
    const components::SenvioApi* senvio = nullptr;
    GetSensorNameFn name = nullptr;
    const components::VornixApi* vornix = nullptr;
};

// The board's readings in the sensor library's order: temperatures, fan speeds, voltages,
// then the fan outputs' duties. A sensor whose name does not fit or cannot be had is
// still listed, under its identifier.
std::vector<BoardReading> ReadBoard(const BoardCalls& calls);

} // namespace qmon::host
