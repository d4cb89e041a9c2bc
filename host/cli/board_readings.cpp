#include "host/cli/board_readings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qmon::host {

namespace {

// Identifiers the cooling model gives roles: the temperature zones and the fan outputs the
// fan controller drives.
constexpr std::int32_t kZoneA = 4;
constexpr std::int32_t kZoneB = 5;
constexpr std::int32_t kProcessorZone = 6;
constexpr std::int32_t kProcessorFan = 10;
constexpr std::int32_t kFan3 = 11;
constexpr std::int32_t kFan1 = 15;
constexpr std::int32_t kFan2 = 16;

// Room for a chip key (a device path) and a label.
constexpr std::int32_t kChipSize = 4096;
constexpr std::int32_t kLabelSize = 1024;

std::optional<std::string> Zone(std::int32_t id) {
    switch (id) {
    case kProcessorZone:
        return "processor";
    case kZoneA:
        return "A";
    case kZoneB:
        return "B";
    default:
        return std::nullopt;
    }
}

// The fan controller's fan behind a fan output. Its fans 0 and 1 are the processor fan and
// fan 3; its fan 2 drives fan 1, and fan 2 too where the two share one output (the virtual
// board). A board that names its outputs gives each its own channel: there fan 2 has the
// controller's fan 2 only when there is no fan 1.
std::optional<std::int32_t> ControllerFan(std::int32_t id, bool named, bool has_fan1) {
    switch (id) {
    case kProcessorFan:
        return 0;
    case kFan3:
        return 1;
    case kFan1:
        return 2;
    case kFan2:
        if (named && has_fan1) {
            return std::nullopt;
        }
        return 2;
    default:
        return std::nullopt;
    }
}

std::optional<double> Finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The duty in whole percent, as the fan tray shows it.
std::optional<double> Duty(const components::VornixApi* vornix, std::optional<std::int32_t> fan) {
    if (vornix == nullptr || vornix->GetCurrentPwmDuty == nullptr || !fan) {
        return std::nullopt;
    }
    std::uint8_t duty = 0;
    if (vornix->GetCurrentPwmDuty(*fan, &duty) != 0) {
        return std::nullopt;
    }
    return std::trunc(static_cast<double>(duty) / 255.0 * 100.0);
}

// The chip key and label of a sensor: the board's own names, else "virtual" and the kind
// with the sensor's identifier.
void Name(const BoardCalls& calls, std::int32_t type, std::int32_t index, std::int32_t id,
          ReadingKind kind, BoardReading& reading) {
    if (calls.name != nullptr) {
        std::string chip(static_cast<std::size_t>(kChipSize), '\0');
        std::string label(static_cast<std::size_t>(kLabelSize), '\0');
        if (calls.name(type, index, chip.data(), kChipSize, label.data(), kLabelSize) == 0) {
            // The library terminates both texts; a missing terminator keeps the buffer whole.
            chip.resize(std::min(chip.find('\0'), chip.size()));
            label.resize(std::min(label.find('\0'), label.size()));
            reading.chip = chip;
            reading.label = label;
            return;
        }
    }
    reading.chip = "virtual";
    reading.label = std::string(KindName(kind)) + " " + std::to_string(id);
}

} // namespace

std::string_view KindName(ReadingKind kind) {
    return components::KindInfo(kind).name;
}

std::string_view KindUnit(ReadingKind kind) {
    return components::KindInfo(kind).unit;
}

std::vector<BoardReading> ReadBoard(const BoardCalls& calls) {
    const components::SenvioApi& senvio = *calls.senvio;

    bool has_fan1 = false;
    const std::int32_t outputs = senvio.GetSensorCount(SENVIO_TYPE_FAN_CONTROLLED);
    for (std::int32_t i = 0; i < outputs; ++i) {
        has_fan1 = has_fan1 || senvio.IdentifySensor(SENVIO_TYPE_FAN_CONTROLLED, i) == kFan1;
    }

    std::vector<BoardReading> readings;
    for (const components::ReadingKindInfo& family : components::kReadingKinds) {
        const std::int32_t count = senvio.GetSensorCount(family.type);
        for (std::int32_t i = 0; i < count; ++i) {
            BoardReading reading;
            reading.kind = family.kind;
            const std::int32_t id = senvio.IdentifySensor(family.type, i);
            Name(calls, family.type, i, id, family.kind, reading);
            if (family.kind == ReadingKind::kDuty) {
                // The sensor library gives an output's fan speed; its duty is the controller's.
                reading.value =
                    Duty(calls.vornix, ControllerFan(id, calls.name != nullptr, has_fan1));
            } else {
                reading.value = Finite(senvio.GetSensorCurrentValue(family.type, i));
            }
            if (family.kind == ReadingKind::kTemperature) {
                reading.zone = Zone(id);
            }
            readings.push_back(std::move(reading));
        }
    }
    return readings;
}

} // namespace qmon::host
