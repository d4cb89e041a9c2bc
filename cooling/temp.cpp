/*
 * Converts temperatures and zone limits between the controller's Celsius and the display unit, and
 * reads and changes a zone's low limit, range and all-on limit. The high limit is not stored: it
 * is the low limit plus the range, and a range must be an entry of VORNIX_ZONE_RANGE_LIST. Public
 * methods load the display unit once and pass it to the helpers, so a unit switch in the middle of
 * a call cannot mix scales. Setters mark the object dirty after the controller accepts, and the
 * button methods then announce the change to the host.
 */
#include "cooling/temp.h"

#include "cooling/cooling_constants.h"
#include "cooling/user_texts.h"
#include "engine/engine_constants.h"
#include "platform/error.h"
#include "platform/message_catalog.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace qmon::cooling {
namespace {

// Position of a Celsius range in the range table.
std::optional<std::size_t> RangeIndex(Number celsius_range) {
    const double value = celsius_range.AsDouble();
    // The comparison is exact, so callers round to two decimals first; an entry of 13.33 would not
    // be found from 13.3333.
    const auto it = std::find(VORNIX_ZONE_RANGE_LIST.begin(), VORNIX_ZONE_RANGE_LIST.end(), value);
    if (it == VORNIX_ZONE_RANGE_LIST.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - VORNIX_ZONE_RANGE_LIST.begin());
}

// Offsets are differences between temperatures, so they are scaled without the 32-degree shift. An
// unknown kind throws, which makes this the validity check for the methods that take a kind.
bool IsOffsetKind(int kind) {
    if (kind == TEMP_TYPE_ABSOLUTE) {
        return false;
    }
    if (kind == TEMP_TYPE_OFFSET) {
        return true;
    }
    throw Error(error_kind::kInternal, "Unknown temperature kind " + std::to_string(kind));
}

} // namespace

Temp::Temp(CoolingHost& host, std::int32_t index, const Sensors& sensors,
           const components::VornixApi& vornix)
    : Sensor(Sensors::SENSOR_TYPE_TEMP, index, "Temperature ", sensors, vornix, true), host_(host) {
}

std::string Temp::ReadFailure() const {
    return WithName(_("The fan controller could not report the limits of %1."), ScreenName());
}

// `celsius` means the display is in Celsius, where nothing changes. Otherwise the kind of number
// matters: 21 gives 69 (189 / 5 rounds down to 37, plus 32), while 21.0 gives 69.8.
Number Temp::ToFahrenheit(Number value, bool celsius) {
    return celsius ? value : value * 9 / 5 + 32;
}

// Rounding is downward below freezing too: the integer 30 gives -2, because -10 / 9 rounds down.
Number Temp::ToCelsius(Number value, bool celsius) {
    return celsius ? value : (value - 32) * 5 / 9;
}

Number Temp::ToFahrenheitRange(Number value, bool celsius) {
    // The factor 1.8 is a fraction, so in Fahrenheit even an integer range becomes one: 10 gives
    // 18.0.
    return celsius ? value : value * 1.8;
}

Number Temp::ToCelsiusRange(Number value, bool celsius) {
    return celsius ? value : value * 5 / 9;
}

Number Temp::Celsius(Number value) const {
    return ToCelsius(value, bCelsius.load());
}

Number Temp::CelsiusRangeConvert(Number value) const {
    return ToCelsiusRange(value, bCelsius.load());
}

Number Temp::Fahrenheit(Number value) const {
    return ToFahrenheit(value, bCelsius.load());
}

Number Temp::FahrenheitRangeConvert(Number value) const {
    return ToFahrenheitRange(value, bCelsius.load());
}

Number Temp::ToDisplay(double value) const {
    // A double makes a fraction, so library readings keep their decimals: 21.5 is shown as 70.7.
    return Fahrenheit(Number(value));
}

TempReading Temp::GetCurrentValue() const {
    const bool celsius = bCelsius.load();
    TempReading reading;
    reading.value =
        ToFahrenheit(Number(Accepted(sensors_.GetSensorCurrentValue(Type, Index))), celsius);
    if (Locked.load() || !VornixID) {
        return reading;
    }
    // A board without this setting still gets its reading, just without limits; other failures
    // throw.
    const std::optional<Number> low = LowIfOffered(TEMP_TYPE_ABSOLUTE, celsius);
    if (!low) {
        return reading;
    }
    reading.low = *low;
    if (const auto range = RangeIn(celsius)) {
        // The sum is left untruncated here. In Fahrenheit, a raw low of 30 gives 86, a range of 10
        // gives 18.0, and the high is 104.0.
        reading.high = *low + *range;
    }
    return reading;
}

TempReading Temp::GetCpuOffsetCurrentValue() const {
    const bool celsius = bCelsius.load();
    TempReading reading;
    const Number offset =
        ToFahrenheitRange(Number(Accepted(sensors_.GetSensorCurrentValue(Type, Index))), celsius);
    if (Locked.load() || !VornixID) {
        reading.value = offset;
        return reading;
    }
    // With limits to show, the offset is truncated like them, so 7.5 degrees becomes 13.5 and then
    // 13 in Fahrenheit. The early return above keeps the fraction.
    reading.value = offset.Truncate();
    const std::optional<Number> low = LowIfOffered(TEMP_TYPE_OFFSET, celsius);
    if (!low) {
        return reading;
    }
    reading.low = low->Truncate();
    if (const auto range = RangeIn(celsius)) {
        reading.high = (*low + *range).Truncate();
    }
    return reading;
}

std::optional<Number> Temp::RangeIn(bool celsius) const {
    double raw = 0;
    if (VornixID) {
        RequireSuccess(vornix_.GetZoneRange(Channel(), &raw), "read the range of " + Name,
                       ReadFailure());
    }
    // Rounding brings the controller's double back to the two-decimal form of the table. A range
    // that still matches no entry is reported as absent, not as a number.
    const Number rounded(RoundHalfAwayFromZero(raw, 2));
    if (!RangeIndex(rounded)) {
        return std::nullopt;
    }
    return ToFahrenheitRange(rounded, celsius);
}

std::optional<Number> Temp::GetTempRange() const {
    return RangeIn(bCelsius.load());
}

void Temp::SendRange(double celsius_range) {
    if (VornixID) {
        // A refusal throws before the dirty mark below. Without a channel nothing is sent, yet the
        // object is still marked.
        RequireSuccess(vornix_.SetZoneRange(Channel(), celsius_range), "set the range of " + Name,
                       WithName(_("The High Temp of %1 could not be set."), ScreenName()));
    }
    MarkDirty();
}

void Temp::SetRangeIn(Number value, bool celsius) {
    // Integer input is floored here and stays an integer: in Fahrenheit, 25 becomes 13 (125 / 9),
    // while 25.0 becomes 13.89. The two then follow different rules below: a fraction must match
    // an entry exactly or is ignored, and an integer matches by whole part.
    const Number converted = ToCelsiusRange(value, celsius).Round(2);
    if (value.IsFraction()) {
        if (RangeIndex(converted)) {
            SendRange(converted.AsDouble());
        }
        return;
    }
    // An integer stands for every entry with that whole part; the last one sent wins.
    for (const double entry : VORNIX_ZONE_RANGE_LIST) {
        if (TruncateToInteger(entry) == converted.AsInteger()) {
            SendRange(entry);
        }
    }
}

std::optional<Number> TableZoneRange(Number celsius_range) {
    // Going through a double makes the result a fraction even for integer input, so 13 means
    // exactly 13.0 here and not every entry that starts with 13.
    const Number rounded = Number(celsius_range.AsDouble()).Round(2);
    if (!RangeIndex(rounded)) {
        return std::nullopt;
    }
    return rounded;
}

void Temp::SetTempRangeCelsius(Number range) {
    // Stricter than SetTempRange: the value is already Celsius, and one outside the table throws
    // instead of being ignored.
    const std::optional<Number> entry = TableZoneRange(range);
    if (!entry) {
        throw Error(error_kind::kInternal, "The range " + range.ToString() + " of " + Name +
                                               " is not one the fan controller offers");
    }
    SendRange(entry->AsDouble());
}

void Temp::SetTempRange(Number value) {
    SetRangeIn(value, bCelsius.load());
}

// Here "not supported" throws like other failures; LowIfOffered is the variant that answers
// absent.
Number Temp::LowIn(int kind, bool celsius) const {
    std::int32_t raw = 0;
    if (VornixID) {
        RequireSuccess(vornix_.GetTempLimit(Channel(), &raw), "read the low limit of " + Name,
                       ReadFailure());
    }
    return LowFromRaw(raw, kind, celsius);
}

Number Temp::LowFromRaw(std::int32_t raw, int kind, bool celsius) {
    const Number value = IsOffsetKind(kind) ? ToFahrenheitRange(Number(raw), celsius)
                                            : ToFahrenheit(Number(raw), celsius);
    // Truncation gives a whole low limit for both kinds: in Fahrenheit a raw 7 as an offset is
    // 12.6 and becomes 12, and a raw 21 as an absolute limit is 69.
    return value.Truncate();
}

std::optional<Number> Temp::LowIfOffered(int kind, bool celsius) const {
    std::int32_t raw = 0;
    if (VornixID && !Offered(vornix_.GetTempLimit(Channel(), &raw), "read the low limit of " + Name,
                             ReadFailure())) {
        return std::nullopt;
    }
    return LowFromRaw(raw, kind, celsius);
}

Number Temp::GetTempLow(int kind) const {
    return LowIn(kind, bCelsius.load());
}

void Temp::SetLowIn(Number value, int kind, bool celsius) {
    // A fraction is rejected before the controller is called. The integer then converts with floor
    // division, so an absolute 70 in Fahrenheit is sent as 21.
    if (!value.IsInteger()) {
        throw Error(kIntRequired);
    }
    const Number limit =
        IsOffsetKind(kind) ? ToCelsiusRange(value, celsius) : ToCelsius(value, celsius);
    if (VornixID) {
        RequireSuccess(vornix_.SetTempLimit(Channel(), ToInt32(limit)),
                       "set the low limit of " + Name,
                       WithName(_("The Low Temp of %1 could not be set."), ScreenName()));
    }
    MarkDirty();
}

void Temp::SetTempLow(Number value, int kind) {
    SetLowIn(value, kind, bCelsius.load());
}

Number Temp::AllOnIn(int kind, bool celsius) const {
    const bool offset = IsOffsetKind(kind);
    std::int32_t raw = 0;
    if (VornixID) {
        RequireSuccess(vornix_.GetAbsoluteLimit(Channel(), &raw),
                       "read the all-on limit of " + Name, ReadFailure());
    }
    // Not truncated, unlike the low limit: a raw offset of 7 stays 12.6 in Fahrenheit.
    return offset ? ToFahrenheitRange(Number(raw), celsius) : ToFahrenheit(Number(raw), celsius);
}

Number Temp::GetTempAllOn(int kind) const {
    return AllOnIn(kind, bCelsius.load());
}

void Temp::SetAllOnIn(Number value, int kind, bool celsius) {
    if (!value.IsInteger()) {
        throw Error(kIntRequired);
    }
    const Number limit =
        IsOffsetKind(kind) ? ToCelsiusRange(value, celsius) : ToCelsius(value, celsius);
    if (VornixID) {
        RequireSuccess(vornix_.SetAbsoluteLimit(Channel(), ToInt32(limit)),
                       "set the all-on limit of " + Name,
                       WithName(_("The All Fans on Temp of %1 could not be set."), ScreenName()));
    }
    MarkDirty();
}

void Temp::SetTempAllOn(Number value, int kind) {
    SetAllOnIn(value, kind, bCelsius.load());
}

std::optional<Number> Temp::HighSumIn(int kind, bool celsius) const {
    const Number low = LowIn(kind, celsius);
    const auto range = RangeIn(celsius);
    if (!range) {
        return std::nullopt;
    }
    return low + *range;
}

std::optional<Number> Temp::GetTempHigh(int kind) const {
    const auto high = HighSumIn(kind, bCelsius.load());
    if (!high) {
        return std::nullopt;
    }
    // Truncation follows the addition, so fractions of the range count in the sum. Callers of
    // HighSumIn that need a whole number must truncate too.
    return high->Truncate();
}

std::optional<Number> Temp::IncrementTempHigh(Number max, int kind) {
    const bool celsius = bCelsius.load();
    (void)IsOffsetKind(kind); // rejects an unknown kind before anything changes
    // Each pass moves one entry up the table, so the table's length bounds the repeats even
    // when the controller does not take a range.
    for (std::size_t pass = 0; pass < VORNIX_ZONE_RANGE_LIST.size(); ++pass) {
        // The range is read back on every pass, so each step starts from what the controller
        // holds, not from what was last sent.
        const auto range = RangeIn(celsius);
        if (!range) {
            break;
        }
        // Converting back to Celsius can be off in the last binary digits; rounding restores the
        // table entry for the lookup.
        const Number old = ToCelsiusRange(*range, celsius).Round(2);
        const auto index = RangeIndex(old);
        if (!index || *index + 1 >= VORNIX_ZONE_RANGE_LIST.size()) {
            break;
        }
        const Number next = ToFahrenheitRange(Number(VORNIX_ZONE_RANGE_LIST[*index + 1]), celsius);
        const Number low = LowIn(kind, celsius);
        const Number new_high = (next + low).Truncate();
        // `max` itself is allowed. The test comes before the write, so a step that would exceed it
        // changes nothing.
        if (!(new_high <= max)) {
            break;
        }
        // `next` is a fraction, so SetRangeIn takes its exact branch and sends this one entry.
        SetRangeIn(next, celsius);
        const Number old_high = (ToFahrenheitRange(old, celsius) + low).Truncate();
        // Steps repeat until the whole-degree high changes. Over a low of 30, entries of 6.3 and
        // 6.7 would both show 36, so one step would look like no change.
        if (old_high != new_high) {
            break;
        }
    }
    return HighSumIn(kind, celsius);
}

std::optional<Number> Temp::DecrementTempHigh(int kind) {
    const bool celsius = bCelsius.load();
    (void)IsOffsetKind(kind); // rejects an unknown kind before anything changes
    if (const auto range = RangeIn(celsius)) {
        const auto index = RangeIndex(ToCelsiusRange(*range, celsius).Round(2));
        // Takes a single step, without the repeat of IncrementTempHigh. At the first entry nothing
        // is sent and the current high is returned.
        if (index && *index > 0) {
            SetRangeIn(ToFahrenheitRange(Number(VORNIX_ZONE_RANGE_LIST[*index - 1]), celsius),
                       celsius);
        }
    }
    return HighSumIn(kind, celsius);
}

void Temp::Announce() {
    host_.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET, std::nullopt);
}

void Temp::SetTempAllOnButton(Number value) {
    // The write comes first: if it throws, the host is not told of a change that did not happen.
    SetTempAllOn(value, TEMP_TYPE_ABSOLUTE);
    Announce();
}

void Temp::SetCpuTempAbsoluteAllOnButton(Number value) {
    SetTempAllOn(value, TEMP_TYPE_ABSOLUTE);
    Announce();
}

void Temp::SetCpuTempOffsetAllOnButton(Number value) {
    SetTempAllOn(value, TEMP_TYPE_OFFSET);
    Announce();
}

} // namespace qmon::cooling
