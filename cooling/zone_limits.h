#pragma once
// The three limits of one fan-control zone as the user steps them: Low, High (Low plus the
// zone range, which moves only through the controller's range table) and All Fans On.
//
// The controller holds whole degrees Celsius. Every step moves the controller's own value
// (by one degree, or to the next table entry) and what is shown is the controller's value
// converted to the display unit and cut to a whole number, so in Fahrenheit the screen
// never drifts from the controller and no click is lost to rounding. No step leaves a limit
// outside its bounds, nor Low <= High <= All Fans On broken.

#include <optional>

namespace qmon::cooling {

class Temp;

// Bounds of a zone's limits in whole degrees Celsius of the zone's kind (for the offset kind,
// degrees relative to the processor's thermal limit).
struct ZoneBounds {
    int lowHighMin = 0; // Low and High
    int lowHighMax = 0;
    int allOnMin = 0;
    int allOnMax = 0;
};

// A controller value in Celsius as the display unit shows it: converted (as a temperature, or
// as a difference for the offset kind) and cut toward zero to a whole number.
int ShownDegrees(double celsius, bool celsiusUnit, int kind);
// The whole Celsius degree behind a value ShownDegrees gave; exact for every whole degree.
int CelsiusDegrees(int shown, bool celsiusUnit, int kind);

class ZoneLimits {
public:
    // `kind` is TEMP_TYPE_ABSOLUTE or TEMP_TYPE_OFFSET. The display unit is the zone's own.
    ZoneLimits(Temp& temp, int kind, ZoneBounds bounds);

    // The controller's values as shown. High is absent while the controller holds a range
    // outside the range table.
    int ShownLow() const;
    std::optional<int> ShownHigh() const;
    int ShownAllOn() const;

    // The arrows (direction +1 or -1), starting from `shown` (the box's value, which may have
    // been typed): one degree Celsius within the bounds, with High staying at or below both
    // the bounds' maximum and All Fans On. The result is written (also when a bound held it
    // where it was) and returned as shown.
    int StepLow(int shown, int direction);
    // Moves the range one table entry, skipping entries that do not change the High shown,
    // within the bounds' maximum and All Fans On; narrowing always takes one entry.
    std::optional<int> StepHigh(int direction);
    // `belowHigh`: All Fans On may not go below High (a locked zone's Low and High drive no
    // fan, so they do not hold its All Fans On back).
    int StepAllOn(int shown, int direction, bool belowHigh);

    // A value shown earlier, put back as it was (Cancel Changes). No bound applies: the other
    // limits of the zone are put back one after the other.
    int RestoreLow(int shown);
    // The table entry that gives the High shown with the current Low (the range kept when it
    // already does; the later entry when two do); nothing changes when none does.
    std::optional<int> RestoreHigh(int shown);
    int RestoreAllOn(int shown);

private:
    bool CelsiusUnit() const;
    int Shown(double celsius) const;
    int LowCelsius() const;
    std::optional<double> RangeCelsius() const;
    int AllOnCelsius() const;

    Temp& temp_;
    int kind_;
    ZoneBounds bounds_;
};

} // namespace qmon::cooling
