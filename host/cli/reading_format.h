#pragma once
// The two forms qmon-sensors prints readings in: one line each ("chip/label: value unit")
// or a JSON array of objects. Chip keys and labels come from outside (sysfs files, the
// user's host.conf): bytes that are not UTF-8 become U+FFFD, and in the line form control
// characters become '?', so every line stays one line.

#include "host/cli/board_readings.h"

#include <string>
#include <vector>

namespace qmon::host {

// "chip/label: value unit" per reading, "--" for no value; temperatures with one decimal,
// voltages with three, fan speeds and duties whole.
std::string FormatLines(const std::vector<BoardReading>& readings);

// A JSON array (one object a line) with the keys chip, label, kind, value (a number, or
// null), unit and zone (a string, or null). Numbers keep their full precision.
std::string FormatJson(const std::vector<BoardReading>& readings);

// `text` as valid UTF-8: each byte that does not begin a well-formed sequence is replaced by
// U+FFFD (overlong forms, surrogates and code points above U+10FFFF included).
std::string ValidUtf8(const std::string& text);

} // namespace qmon::host
