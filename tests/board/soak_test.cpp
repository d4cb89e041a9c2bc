// A simulated day of the board in each fan mode: the state file must stay readable however
// long a fan rests, and no value in it may decay into a subnormal number.

#include "board_fixture.h"

#include "board/core/board_state.h"
#include "board/core/key_value.h"
#include "board/core/profile.h"
#include "platform/atomic_file.h"

#include <cmath>
#include <string>

namespace qmon::board::test {
namespace {

struct FanMode {
    const char* name;
    int manual;         // 0 automatic, 1 manual
    std::uint8_t duty;  // duty in manual mode
    std::int32_t low;   // every zone's low limit (automatic: above the zones, the fans rest)
    std::int32_t allOn; // every zone's all-on limit
};

class SoakTest : public BoardTest, public ::testing::WithParamInterface<FanMode> {};

TEST_P(SoakTest, ADayInOneFanModeLeavesAReadableStateFile) {
    const FanMode mode = GetParam();
    FreezeClock(1000.0, 0.3);
    LoadedComponents c = LoadComponents();
    for (std::int32_t zone = 0; zone < 3; ++zone) {
        ASSERT_EQ(c.vornix.SetAbsoluteLimit(zone, mode.allOn), 0);
        ASSERT_EQ(c.vornix.SetTempLimit(zone, mode.low), 0);
    }
    for (std::int32_t output = 0; output < 3; ++output) {
        ASSERT_EQ(c.vornix.SetMinOff(output, 0), 0);
        ASSERT_EQ(c.vornix.SetManualMode(output, mode.manual), 0);
        if (mode.manual != 0) {
            ASSERT_EQ(c.vornix.SetCurrentPwmDuty(output, mode.duty), 0);
        }
    }
    const Profile profile = ParseProfile(platform::ReadWholeFile(FilePath("profile")), "profile");
    // Half an hour at a time: the most the board catches up in one call.
    for (int halfHour = 0; halfHour < 48; ++halfHour) {
        AdvanceClock(1800);
        std::uint8_t duty = 0;
        ASSERT_EQ(c.vornix.GetCurrentPwmDuty(0, &duty), 0) << "after " << halfHour << " half hours";
        const std::string text = platform::ReadWholeFile(FilePath("state"));
        ASSERT_NO_THROW(ParseState(text, profile, "state"))
            << "after " << halfHour << " half hours:\n"
            << text;
    }
    // Every number in the file is zero or a normal double.
    const KeyValueText state =
        KeyValueText::Parse(platform::ReadWholeFile(FilePath("state")), "state");
    for (const auto& [key, value] : state.Entries()) {
        for (const std::string& item : SplitList(value, ',')) {
            char* end = nullptr;
            const double number = std::strtod(item.c_str(), &end);
            if (end != item.c_str() && *end == '\0') {
                EXPECT_NE(std::fpclassify(number), FP_SUBNORMAL) << key << " = " << value;
            }
        }
    }
    if (mode.manual != 0 && mode.duty == 0) {
        EXPECT_EQ(c.senvio.GetSensorCurrentValue(4, 0), 0.0) << "a fan at duty 0 has stopped";
    }
}

INSTANTIATE_TEST_SUITE_P(FanModes, SoakTest,
                         ::testing::Values(FanMode{"AutomaticAtRest", 0, 0, 100, 110},
                                           FanMode{"AutomaticWorking", 0, 0, 20, 110},
                                           FanMode{"ManualStopped", 1, 0, 60, 110},
                                           FanMode{"ManualFull", 1, 255, 60, 110}),
                         [](const ::testing::TestParamInfo<FanMode>& test) {
                             return std::string(test.param.name);
                         });

TEST(KeyValueNumbers, ATinyNumberReadsAndAnOverflowIsRefused) {
    EXPECT_EQ(std::fpclassify(ParseNumber("4.09e-317", 0, 20000, "fans.rpm")), FP_SUBNORMAL);
    EXPECT_EQ(ParseNumber("1e-400", 0, 20000, "fans.rpm"), 0.0);
    EXPECT_THROW(ParseNumber("1e400", 0, 20000, "fans.rpm"), std::exception);
    EXPECT_THROW(ParseNumber("nan", 0, 20000, "fans.rpm"), std::exception);
}

} // namespace
} // namespace qmon::board::test
