// The main window's rules: temperature scales per unit, voltage texts and the choice of
// the processor-load gauge.

#include "windows/caption_text.h"
#include "windows/monitor.h"

#include <gtest/gtest.h>

namespace qmon::windows {
namespace {

// Each row fixes one pairing of unit and mode. Worked from 85: 85 + 3 = 88 in Celsius for both
// modes, 85 * 1.8 + 37 = 190 for absolute Fahrenheit, and 85 * 1.8 + 5 = 158 for an offset.
TEST(TemperatureScaleTest, UnitsAndModes) {
    struct Case {
        bool celsius;
        bool offset;
        ui::Point range;
        int maximum;
        int offsetValue;
    };
    // tControl 85: Celsius adds 3; Fahrenheit multiplies by 1.8 and adds 5 (and 32 when the
    // temperatures are absolute).
    const Case cases[] = {
        {true, false, {0, 110}, 88, 0},
        {true, true, {0, 110}, 88, 100},
        {false, false, {32, 230}, 190, 0},
        {false, true, {32, 230}, 158, 178},
    };
    for (const Case& c : cases) {
        const TemperatureScale scale = ScaleFor(c.celsius, ui::Number(85), c.offset);
        EXPECT_EQ(scale.range, c.range);
        EXPECT_EQ(scale.maximum.Whole(), c.maximum);
        EXPECT_EQ(scale.offset.Whole(), c.offsetValue);
        // The temperature point is the maximum shifted by the offset, so the offset rows give 88 +
        // 100 = 188 and 158 + 178 = 336, both beyond the end of their range.
        EXPECT_EQ(scale.TempPoint().Whole(), c.maximum + c.offsetValue);
    }
    // A fractional tControl is truncated after the margin: 72.9 * 1.8 + 37 = 168.22.
    EXPECT_EQ(ScaleFor(false, ui::Number(72.9), false).maximum.Whole(), 168);
    // 72.9 + 3 = 75.9 gives 75, where rounding would give 76.
    EXPECT_EQ(ScaleFor(true, ui::Number(72.9), false).maximum.Whole(), 75);
}

TEST(VoltageTextTest, DigitsGiveFourCharactersElseTheFallback) {
    EXPECT_EQ(VoltageText("1.3250V", "Def"), "1.32");
    // Exactly four characters long, so the unit letter survives the cut.
    EXPECT_EQ(VoltageText("1.5V", "Def"), "1.5V");
    EXPECT_EQ(VoltageText("Default", "Def"), "Def");
    EXPECT_EQ(VoltageText("Auto", "Auto"), "Auto");
    // An empty text has no digits and takes the fallback too.
    EXPECT_EQ(VoltageText("", "Def"), "Def");
}

// The ellipsis comes on top of the limit: a cut caption holds kCaptionCharacters characters of the
// name plus one more, while a name of exactly the limit stays whole.
TEST(CaptionTextTest, LongNamesAreCutAfterWholeCharacters) {
    const std::string exact(kCaptionCharacters, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"Package id 0", "Package id 0"},
        {exact, exact},
        {exact + "y", exact + "\u2026"},
        // Two-byte characters count once and are never split.
        {std::string(kCaptionCharacters - 1, 'x') + "\u00e9\u00e9",
         std::string(kCaptionCharacters - 1, 'x') + "\u00e9\u2026"},
        {"", ""},
    };
    for (const auto& [name, caption] : cases) {
        EXPECT_EQ(CaptionText(name), caption) << name;
    }
}

TEST(LoadGaugeKeyTest, CountCodeAndProcessorFlags) {
    using Key = std::pair<std::string, bool>;
    // Count code 0 gives the single gauge whatever the flags say.
    EXPECT_EQ(LoadGaugeKey(0, false, false), Key("CPU_USAGE_GAUGE", false));
    EXPECT_EQ(LoadGaugeKey(0, true, true), Key("CPU_USAGE_GAUGE", false));
    EXPECT_EQ(LoadGaugeKey(1, true, false), Key("DUAL_USAGE_GAUGE", false));
    EXPECT_EQ(LoadGaugeKey(1, false, true), Key("TF_USAGE_GAUGE", true));
    // The same flags select differently by count code: false, true gives the TF gauge at code 1
    // but the plain quad gauge at code 3, and true, false does the reverse. The returned bool is
    // true just for the two TF keys.
    EXPECT_EQ(LoadGaugeKey(3, false, true), Key("QUAD_USAGE_GAUGE", false));
    EXPECT_EQ(LoadGaugeKey(3, true, false), Key("DUAL_TF_USAGE_GAUGE", true));
}

} // namespace
} // namespace qmon::windows
