#pragma once
// A temperature sensor and, for the three known zones, the settings of one fan-control zone:
// low limit (fans accelerate above it), range (full speed at low + range) and all-on limit.
// The controller keeps degrees Celsius; every value crossing this interface is in the
// display unit, Celsius or Fahrenheit as bCelsius says. Each operation reads the unit once,
// so a reading never mixes units while the GUI thread switches them.

#include "cooling/cooling_host.h"
#include "cooling/sensor.h"

#include <atomic>
#include <optional>

namespace qmon::cooling {

class Cooling;

// A zone reading: the temperature alone for a locked zone (or a sensor without a zone),
// otherwise with the zone's low and high limits. `high` is also absent while the controller
// holds a range outside the range table.
struct TempReading {
    Number value;
    std::optional<Number> low;
    std::optional<Number> high;
    bool HasLimits() const { return low.has_value(); }
};

// A Celsius zone range rounded to two decimals, or absent when the controller's range table
// has no such entry.
std::optional<Number> TableZoneRange(Number celsius_range);

class Temp : public Sensor {
public:
    Temp(CoolingHost& host, std::int32_t index, const Sensors& sensors,
         const components::VornixApi& vornix);

    // Unit conversions; all four return the value unchanged while bCelsius is set. Integer
    // values use integer arithmetic (division rounding down), fractions floating point.
    Number Celsius(Number value) const;                // display -> Celsius, absolute
    Number CelsiusRangeConvert(Number value) const;    // display -> Celsius, difference
    Number Fahrenheit(Number value) const;             // Celsius -> display, absolute
    Number FahrenheitRangeConvert(Number value) const; // Celsius -> display, difference

    TempReading GetCurrentValue() const;
    // The processor zone in offset mode: all three values truncated; a locked zone gives
    // the offset alone, untruncated.
    TempReading GetCpuOffsetCurrentValue() const;

    // The range in the display unit, or absent when the controller's range (rounded to two
    // decimals) is not in the range table.
    std::optional<Number> GetTempRange() const;
    // A fraction is converted to Celsius, rounded to two decimals and sent if it is a table
    // entry. An integer sends every table entry whose whole part equals it, in table order.
    void SetTempRange(Number value);

    // `kind` is TEMP_TYPE_ABSOLUTE or TEMP_TYPE_OFFSET; another kind throws.
    Number GetTempLow(int kind) const;       // truncated to an integer
    void SetTempLow(Number value, int kind); // integer only
    // Low plus range, truncated; absent while the range is not in the table.
    std::optional<Number> GetTempHigh(int kind) const;
    // Moves the range to the next table entry if the high limit stays within `max`,
    // repeating while the displayed whole-degree high limit did not change. Returns low plus
    // range (absent while the range is not in the table).
    std::optional<Number> IncrementTempHigh(Number max, int kind);
    // Moves the range to the previous table entry; returns low plus range.
    std::optional<Number> DecrementTempHigh(int kind);
    Number GetTempAllOn(int kind) const;
    void SetTempAllOn(Number value, int kind); // integer only
    // SetTempAllOn with the absolute kind, then announce a change by hand.
    void SetTempAllOnButton(Number value);
    void SetCpuTempAbsoluteAllOnButton(Number value);
    // SetTempAllOn with the offset kind, then announce.
    void SetCpuTempOffsetAllOnButton(Number value);

    // The zone's limits in degrees Celsius whatever the display unit, for settings kept in
    // files: nothing is lost to a round trip through whole Fahrenheit degrees. The range is
    // absent while the controller holds one outside the range table; a range that is not a
    // table entry is refused with an error.
    std::optional<Number> GetTempRangeCelsius() const { return RangeIn(true); }
    Number GetTempLowCelsius(int kind) const { return LowIn(kind, true); }
    Number GetTempAllOnCelsius(int kind) const { return AllOnIn(kind, true); }
    void SetTempRangeCelsius(Number range);
    void SetTempLowCelsius(Number value, int kind) { SetLowIn(value, kind, true); }
    void SetTempAllOnCelsius(Number value, int kind) { SetAllOnIn(value, kind, true); }

    // Set once by the cooling controller: a locked zone reports only its temperature.
    std::atomic<bool> Locked{false};
    // The display unit; changed only through the cooling controller.
    std::atomic<bool> bCelsius{true};

protected:
    Number ToDisplay(double value) const override;

private:
    // What the user is told when a limit of this zone could not be read.
    std::string ReadFailure() const;
    // The cooling controller's snapshot works in Celsius whatever the display unit.
    friend class Cooling;

    static Number ToCelsius(Number value, bool celsius);
    static Number ToCelsiusRange(Number value, bool celsius);
    static Number ToFahrenheit(Number value, bool celsius);
    static Number ToFahrenheitRange(Number value, bool celsius);

    std::optional<Number> RangeIn(bool celsius) const;
    void SetRangeIn(Number value, bool celsius);
    Number LowIn(int kind, bool celsius) const;
    // The low limit for a reading: absent when the board has no such setting (the host
    // board), so the gauge shows the temperature without its fan limits.
    std::optional<Number> LowIfOffered(int kind, bool celsius) const;
    static Number LowFromRaw(std::int32_t raw, int kind, bool celsius);
    void SetLowIn(Number value, int kind, bool celsius);
    Number AllOnIn(int kind, bool celsius) const;
    void SetAllOnIn(Number value, int kind, bool celsius);
    std::optional<Number> HighSumIn(int kind, bool celsius) const;
    void SendRange(double celsius_range);
    void Announce();

    CoolingHost& host_;
};

} // namespace qmon::cooling
