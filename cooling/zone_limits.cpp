/*
 * Steps and restores a zone's limits, taking and returning whole degrees as shown while writing
 * Celsius through Temp. For Low and All Fans On, a shown value goes through CelsiusDegrees, is
 * clamped when stepping, written, and converted back by ShownDegrees. High is never stored: it is
 * Low plus the range, so changing Low shifts High too, and StepHigh and RestoreHigh write only the
 * range. Limits are read from Temp for each call rather than kept here, and the Temp must outlive
 * the object.
 */
#include "cooling/zone_limits.h"

#include "cooling/cooling_constants.h"
#include "cooling/number.h"
#include "cooling/temp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qmon::cooling {
namespace {

// Sums of whole degrees and table ranges are compared with this much slack, so that 71 +
// 13.33 is not taken to pass 84.33.
constexpr double kSlack = 1e-9;

// The position lets StepHigh reach the neighbouring entries. Rounding to two decimals first lets a
// range such as 13.3333 match a 13.33 entry.
std::optional<std::size_t> TableIndex(double celsius_range) {
    const double rounded = RoundHalfAwayFromZero(celsius_range, 2);
    for (std::size_t i = 0; i < VORNIX_ZONE_RANGE_LIST.size(); ++i) {
        if (std::fabs(VORNIX_ZONE_RANGE_LIST[i] - rounded) < kSlack) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

int ShownDegrees(double celsius, bool celsiusUnit, int kind) {
    double shown = celsius;
    if (!celsiusUnit) {
        shown = kind == TEMP_TYPE_OFFSET ? celsius * 9 / 5 : celsius * 9 / 5 + 32;
    }
    // A product such as 5 * 9 / 5 must not fall a hair short of its whole number.
    return static_cast<int>(TruncateToInteger(shown + (shown < 0 ? -kSlack : kSlack)));
}

int CelsiusDegrees(int shown, bool celsiusUnit, int kind) {
    if (celsiusUnit) {
        return shown;
    }
    // A shown value lies less than 5/9 of a degree from the Celsius degree it came from (never
    // half a degree or more), so rounding finds that degree again.
    const double celsius = kind == TEMP_TYPE_OFFSET ? shown * 5.0 / 9 : (shown - 32) * 5.0 / 9;
    // For example, 41 degrees Celsius is 105.8 Fahrenheit and shows as 105; going back gives
    // 40.56, which rounds to 41, where cutting would give 40.
    return static_cast<int>(RoundHalfAwayFromZero(celsius, 0));
}

ZoneLimits::ZoneLimits(Temp& temp, int kind, ZoneBounds bounds)
    : temp_(temp), kind_(kind), bounds_(bounds) {}

bool ZoneLimits::CelsiusUnit() const {
    return temp_.bCelsius.load();
}

int ZoneLimits::Shown(double celsius) const {
    return ShownDegrees(celsius, CelsiusUnit(), kind_);
}

int ZoneLimits::LowCelsius() const {
    return static_cast<int>(temp_.GetTempLowCelsius(kind_).AsInteger());
}

std::optional<double> ZoneLimits::RangeCelsius() const {
    const std::optional<Number> range = temp_.GetTempRangeCelsius();
    return range ? std::optional<double>(range->AsDouble()) : std::nullopt;
}

int ZoneLimits::AllOnCelsius() const {
    return static_cast<int>(temp_.GetTempAllOnCelsius(kind_).AsInteger());
}

int ZoneLimits::ShownLow() const {
    return Shown(LowCelsius());
}

std::optional<int> ZoneLimits::ShownHigh() const {
    const std::optional<double> range = RangeCelsius();
    if (!range) {
        return std::nullopt;
    }
    return Shown(LowCelsius() + *range);
}

int ZoneLimits::ShownAllOn() const {
    return Shown(AllOnCelsius());
}

int ZoneLimits::StepLow(int shown, int direction) {
    // With no known range, Low is held by the maximum and All Fans On alone.
    const double range = RangeCelsius().value_or(0);
    // High = Low + range stays at or below the maximum and All Fans On.
    const double ceiling = std::min<double>(bounds_.lowHighMax, AllOnCelsius()) - range;
    // With a maximum of 80, All Fans On at 75 and a range of 13.33, the ceiling is 61.67 and Low
    // stops at 61. Taking at least the minimum keeps the clamp's bounds in order, which std::clamp
    // requires.
    const int top = std::max(bounds_.lowHighMin, static_cast<int>(std::floor(ceiling + kSlack)));
    // The step is one Celsius degree, so a Fahrenheit screen may jump by two: 105 is 41 degrees,
    // and 42 shows as 107.
    int low = CelsiusDegrees(shown, CelsiusUnit(), kind_) + (direction > 0 ? 1 : -1);
    low = std::clamp(low, bounds_.lowHighMin, top);
    temp_.SetTempLowCelsius(Number(low), kind_);
    return Shown(low);
}

std::optional<int> ZoneLimits::StepHigh(int direction) {
    const std::optional<double> range = RangeCelsius();
    const std::optional<std::size_t> index = range ? TableIndex(*range) : std::nullopt;
    if (!index) {
        return ShownHigh();
    }
    const int low = LowCelsius();
    if (direction < 0) {
        if (*index > 0) {
            temp_.SetTempRangeCelsius(Number(VORNIX_ZONE_RANGE_LIST[*index - 1]));
        }
        return ShownHigh();
    }
    const double ceiling = std::min<double>(bounds_.lowHighMax, AllOnCelsius());
    const int before = Shown(low + VORNIX_ZONE_RANGE_LIST[*index]);
    // Each entry that fits is written at once, and the loop goes on only while the shown High
    // stays the same. With Low at 40, going from a range of 2 to 2.5 would still show 42 in
    // Celsius, so the next entry is tried. At the ceiling the last entry written stays.
    for (std::size_t next = *index + 1; next < VORNIX_ZONE_RANGE_LIST.size(); ++next) {
        const double high = low + VORNIX_ZONE_RANGE_LIST[next];
        if (high > ceiling + kSlack) {
            break;
        }
        temp_.SetTempRangeCelsius(Number(VORNIX_ZONE_RANGE_LIST[next]));
        if (Shown(high) != before) {
            break;
        }
    }
    return ShownHigh();
}

int ZoneLimits::StepAllOn(int shown, int direction, bool belowHigh) {
    int bottom = bounds_.allOnMin;
    if (belowHigh) {
        if (const std::optional<double> range = RangeCelsius()) {
            // Rounded up so that All Fans On covers a fractional High: 53.33 gives 54. The slack
            // keeps a sum a hair above 84 from becoming 85.
            bottom = std::max(bottom, static_cast<int>(std::ceil(LowCelsius() + *range - kSlack)));
        }
    }
    // A High above the all-on maximum would otherwise turn the clamp's bounds around.
    bottom = std::min(bottom, bounds_.allOnMax);
    int allOn = CelsiusDegrees(shown, CelsiusUnit(), kind_) + (direction > 0 ? 1 : -1);
    allOn = std::clamp(allOn, bottom, bounds_.allOnMax);
    temp_.SetTempAllOnCelsius(Number(allOn), kind_);
    return Shown(allOn);
}

int ZoneLimits::RestoreLow(int shown) {
    const int low = CelsiusDegrees(shown, CelsiusUnit(), kind_);
    temp_.SetTempLowCelsius(Number(low), kind_);
    return Shown(low);
}

// The search uses the controller's current Low, so Low has to be restored before High.
std::optional<int> ZoneLimits::RestoreHigh(int shown) {
    const int low = LowCelsius();
    if (ShownHigh() == shown) {
        return shown;
    }
    std::optional<double> match;
    for (const double entry : VORNIX_ZONE_RANGE_LIST) {
        if (Shown(low + entry) == shown) {
            match = entry;
        }
    }
    if (match) {
        temp_.SetTempRangeCelsius(Number(*match));
    }
    return ShownHigh();
}

int ZoneLimits::RestoreAllOn(int shown) {
    const int allOn = CelsiusDegrees(shown, CelsiusUnit(), kind_);
    temp_.SetTempAllOnCelsius(Number(allOn), kind_);
    return Shown(allOn);
}

} // namespace qmon::cooling
