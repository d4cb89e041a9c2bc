#include "cooling/zone_limits.h"

#include "cooling/cooling_constants.h"
#include "cooling/temp.h"
#include "tests/support/fake_fan_controller.h"

#include <gtest/gtest.h>

#include <memory>

namespace qmon::cooling {
namespace {

using fakes::FakeBoard;
using fakes::FakeBoardState;
using fakes::FakeHost;
using fakes::FakeZone;

// Every whole degree the boxes can hold is shown as the degree converted and cut toward zero,
// and found again from what is shown: the boxes can always name the controller's value.
TEST(ZoneDegreesTest, EveryWholeDegreeIsShownTruncatedAndFoundAgain) {
    const struct {
        int kind;
        int from;
        int to;
    } kinds[] = {{TEMP_TYPE_ABSOLUTE, 0, 110}, {TEMP_TYPE_OFFSET, -99, 0}};
    for (const auto& k : kinds) {
        for (int celsius = k.from; celsius <= k.to; ++celsius) {
            SCOPED_TRACE(std::to_string(k.kind) + ": " + std::to_string(celsius));
            // Integer arithmetic: C++ division truncates toward zero.
            const int expected =
                k.kind == TEMP_TYPE_OFFSET ? celsius * 9 / 5 : celsius * 9 / 5 + 32;
            EXPECT_EQ(ShownDegrees(celsius, false, k.kind), expected);
            EXPECT_EQ(CelsiusDegrees(expected, false, k.kind), celsius);
            EXPECT_EQ(ShownDegrees(celsius, true, k.kind), celsius);
            EXPECT_EQ(CelsiusDegrees(celsius, true, k.kind), celsius);
        }
    }
    // A High of a whole Low and a table range.
    EXPECT_EQ(ShownDegrees(69 + 13.33, false, TEMP_TYPE_ABSOLUTE), 180);
    EXPECT_EQ(ShownDegrees(-20 + 13.33, false, TEMP_TYPE_OFFSET), -12);
    EXPECT_EQ(ShownDegrees(50 + 2.5, true, TEMP_TYPE_ABSOLUTE), 52);
}

class ZoneLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeBoard::Reset();
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_ZONE_2, 45.5);
        zone_ = std::make_unique<Temp>(host_, 0, sensors_, vornix_);
    }
    // Zone A's controller state (controller zone 1).
    static FakeZone Held() {
        return FakeBoard::With([](FakeBoardState& s) { return s.zones[1]; });
    }
    static void Hold(std::int32_t low, double range, std::int32_t allOn) {
        FakeBoard::With([&](FakeBoardState& s) { s.zones[1] = FakeZone{low, allOn, range}; });
    }
    ZoneLimits Limits() {
        return ZoneLimits(*zone_, TEMP_TYPE_ABSOLUTE, ZoneBounds{0, 110, 0, 110});
    }

    FakeHost host_;
    Sensors sensors_{FakeBoard::Senvio()};
    components::VornixApi vornix_ = FakeBoard::Vornix();
    std::unique_ptr<Temp> zone_;
};

// High moves through the range table: past entries that leave the High shown unchanged, and
// never beyond All Fans On.
TEST_F(ZoneLimitsTest, HighSkipsUnchangedEntriesAndStopsAtAllFansOn) {
    Hold(50, 2, 60);
    EXPECT_EQ(Limits().StepHigh(1), 53); // 2.5 shows 52 as 2 does: on to 3.33
    EXPECT_DOUBLE_EQ(Held().range, 3.33);
    Hold(50, 8, 60);
    EXPECT_EQ(Limits().StepHigh(1), 60);
    EXPECT_EQ(Limits().StepHigh(1), 60); // 13.33 would pass 60
    EXPECT_DOUBLE_EQ(Held().range, 10);
    EXPECT_EQ(Limits().StepHigh(-1), 58);
    EXPECT_DOUBLE_EQ(Held().range, 8);
}

// A board already holding High above All Fans On: Low and All Fans On arrows bring it back in
// order, whichever way they point.
TEST_F(ZoneLimitsTest, ArrowsBringLimitsOutOfOrderBackInOrder) {
    Hold(70, 20, 80);
    EXPECT_EQ(Limits().StepLow(70, 1), 60);
    EXPECT_EQ(Held().limit, 60);
    Hold(70, 20, 80);
    EXPECT_EQ(Limits().StepAllOn(80, -1, true), 90);
    EXPECT_EQ(Held().all_on, 90);
    // A locked zone's All Fans On is not held back by its Low and High.
    EXPECT_EQ(Limits().StepAllOn(80, -1, false), 79);
}

} // namespace
} // namespace qmon::cooling
