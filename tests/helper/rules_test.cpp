// The helper's small rules: which attribute names it may write, and reading back the file of
// saved outputs.

#include "helper/attribute_names.h"
#include "helper/saved_outputs.h"

#include <gtest/gtest.h>

namespace qmon::helper {
namespace {

// Checks two rules against tables: the match on attribute names, and the text form of saved
// outputs in both directions. A name must match as a whole, with a number from 1 up and no leading
// zero, so "pwm12" passes while "pwm01", "../pwm1" and "pwm1\n" do not. Saved outputs are a header
// line, then lines of channel, duty, mode and chip key.
TEST(AttributeNames, OnlyFanOutputAttributesMayBeWritten) {
    const std::pair<const char*, bool> cases[] = {
        {"pwm1", true},
        {"pwm12", true},
        {"pwm2_enable", true},
        {"pwm1_auto_point3_pwm", true},
        {"pwm1_auto_point10_temp", true},
        {"pwm", false},
        {"pwm0", false},
        {"pwm01", false},
        {"pwm1_mode", false},
        {"pwm1_enable2", false},
        {"pwm1_auto_point_pwm", false},
        {"pwm1_auto_point1_hyst", false},
        {"fan1_min", false},
        {"temp1_max", false},
        {"../pwm1", false},
        {"pwm1/../../name", false},
        {"pwm1\n", false},
        {"", false},
    };
    for (const auto& [name, allowed] : cases) {
        EXPECT_EQ(IsAllowedAttribute(name), allowed) << name;
    }
}

TEST(SavedOutputs, WhatIsWrittenReadsBack) {
    const std::vector<SavedOutput> outputs = {
        {"nct6798@/sys/devices/platform/nct6775.656", 1, 128, 5},
        {"thinkpad@/sys/devices/platform/thinkpad_hwmon", 1, 255, std::nullopt},
    };
    // The second output has no mode, so the round trip also covers the "-" that stands for one in
    // the text.
    const ParsedSavedOutputs parsed = ParseSavedOutputs(FormatSavedOutputs(outputs));
    EXPECT_EQ(parsed.outputs, outputs);
    EXPECT_TRUE(parsed.errors.empty());
}

TEST(SavedOutputs, LinesThatAreNotUnderstoodAreSkippedAndReported) {
    const char* bad_lines[] = {
        "0 128 5 chip@/dev",     // channel 0
        "1 256 5 chip@/dev",     // duty out of range
        "1 -1 5 chip@/dev",      // negative duty
        "1 128 x chip@/dev",     // mode not a number
        "1 128 5",               // no chip
        "1 128 5 ",              // empty chip
        "1  128 5 chip@/dev",    // two blanks
        "99999 128 5 chip@/dev", // channel too large
        "1 128 5 chip\x01@/dev", // control character
    };
    // Each bad line stands between a valid header and a valid line: exactly one error and one
    // output prove that parsing carries on after it.
    for (const char* line : bad_lines) {
        const auto parsed = ParseSavedOutputs(std::string("qmon-helper saved outputs 1\n") + line +
                                              "\n" + "2 100 - chip@/dev\n");
        EXPECT_EQ(parsed.errors.size(), 1u) << line;
        ASSERT_EQ(parsed.outputs.size(), 1u) << line;
        EXPECT_EQ(parsed.outputs[0], (SavedOutput{"chip@/dev", 2, 100, std::nullopt}));
    }
    // Without the header even a well-formed entry is not taken, and the text gives one error.
    const auto foreign = ParseSavedOutputs("1 128 5 chip@/dev\n");
    EXPECT_TRUE(foreign.outputs.empty());
    EXPECT_EQ(foreign.errors.size(), 1u);
}

} // namespace
} // namespace qmon::helper
