/*
 * Exercises a fan channel against a simulated board: the sensor library supplies identity and
 * speed, the controller library takes duty, mode and zone settings, and a fake host holds the
 * questions and messages. A test sets board state, acts on a fan, then checks three traces: the
 * state left on the board, the log of library calls, and the fan's dirty flag. The board is shared
 * static state, so it is reset before each test and the sensors are added before the fans that
 * read them are built.
 */
#include "cooling/fan.h"

#include "cooling/cooling_constants.h"
#include "platform/error.h"
#include "tests/support/fake_fan_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qmon::cooling {
namespace {

using fakes::FakeBoard;
using fakes::FakeBoardState;
using fakes::FakeHost;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first fan drives controller output 0, the second drives output 2, and the third has no
// output. The fans are declared last, so they are destroyed before the host and library tables
// they were given.
class FanTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeBoard::Reset();
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN1, 2400);
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN3, 15000);
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, 99, 500); // an identifier with no role
        cpu_ = std::make_unique<Fan>(host_, 0, sensors_, vornix_);
        system_ = std::make_unique<Fan>(host_, 1, sensors_, vornix_);
        unknown_ = std::make_unique<Fan>(host_, 2, sensors_, vornix_);
        // Building the fans already calls the libraries. Dropping those entries lets a test state
        // its whole expected call log.
        FakeBoard::ClearCalls();
    }
    // Returns a copy, so a snapshot taken before an action does not follow later changes.
    static FakeBoardState State() {
        return FakeBoard::With([](FakeBoardState& s) { return s; });
    }
    static void SetManual(std::size_t output, std::int32_t flag) {
        FakeBoard::With([&](FakeBoardState& s) { s.fans[output].manual = flag; });
    }

    FakeHost host_;
    Sensors sensors_{FakeBoard::Senvio()};
    components::VornixApi vornix_ = FakeBoard::Vornix();
    std::unique_ptr<Fan> cpu_, system_, unknown_;
};

TEST_F(FanTest, IdentityFromTheLibrary) {
    EXPECT_EQ(cpu_->Name, "Fan 0");
    EXPECT_EQ(cpu_->Type, Sensors::SENSOR_TYPE_VFAN);
    EXPECT_EQ(cpu_->SensorID, SENSOR_VFAN1);
    EXPECT_EQ(cpu_->VornixID, VORNIX_FAN1);
    EXPECT_EQ(system_->VornixID, VORNIX_FAN3);
    EXPECT_FALSE(unknown_->VornixID);
    EXPECT_EQ(LookupVornixID(SENSOR_VFAN4), LookupVornixID(SENSOR_VFAN3));
    EXPECT_FALSE(LookupVornixID(7));
}

// Percent becomes a byte by clamping to 0..100, scaling by 255/100 and dropping the fraction;
// reading back drops it again. 50 gives 127.5, stored as 127, which reads as 49.8 and so 49. A
// round trip can therefore lose one percent, while 0 and 100 survive exactly.
TEST_F(FanTest, DutyWritesAndReadsBackThroughTheControllerByte) {
    struct Case {
        Number percent;
        std::uint8_t byte;
        int reads;
    };
    const Case cases[] = {
        {50, 127, 49}, {-5, 0, 0},      {130, 255, 100}, {100, 255, 100},
        {0, 0, 0},     {99.9, 254, 99}, {0.5, 1, 0},     {33.3, 84, 32},
    };
    // Without the manual flag the duty writes below would be ignored.
    SetManual(0, 1);
    for (const Case& c : cases) {
        cpu_->SetCurrentPwmDutyPercent(c.percent);
        EXPECT_EQ(State().fans[0].duty, c.byte) << c.percent.ToString();
        EXPECT_EQ(cpu_->GetCurrentPwmDutyPercent(), c.reads) << c.percent.ToString();
    }
    EXPECT_TRUE(cpu_->IsDirty());
}

TEST_F(FanTest, DutyInAutomaticModeChangesNothing) {
    // 77 is an arbitrary starting duty that differs from the 127 a 50 percent write would store,
    // so an accepted write would show.
    FakeBoard::With([](FakeBoardState& s) { s.fans[0].duty = 77; });
    cpu_->SetCurrentPwmDutyPercent(50);
    EXPECT_EQ(State().fans[0].duty, 77);
    EXPECT_FALSE(cpu_->IsDirty());
    EXPECT_THAT(FakeBoard::Calls(), IsEmpty());
}

// The duty is written as by the plain setter (40 percent is exactly 102), and the host also gets
// one message.
TEST_F(FanTest, ButtonVariantAnnouncesAHandChange) {
    SetManual(0, 1);
    cpu_->SetCurrentPwmDutyPercentButton(40);
    EXPECT_EQ(State().fans[0].duty, 102);
    EXPECT_THAT(host_.messages, ElementsAre(std::pair{engine::DATA_CHANGE, engine::UNPRESET}));
    // The plain setter must stay silent, so the count remains at one.
    cpu_->SetCurrentPwmDutyPercent(60);
    EXPECT_EQ(host_.messages.size(), 1u);
}

TEST_F(FanTest, ReadingLimitsSpeedAndLockedFanReportsFullDuty) {
    FakeBoard::With([](FakeBoardState& s) { s.fans[2].duty = 51; });
    // The board reports 15000 rpm, which is cut to the maximum; 2400 passes unchanged.
    EXPECT_EQ(system_->GetCurrentValue().rpm, FAN_RPM_MAX);
    EXPECT_EQ(system_->GetCurrentValue().duty, 20);
    EXPECT_EQ(cpu_->GetCurrentValue().rpm, 2400);

    system_->Locked = true;
    FakeBoard::ClearCalls();
    EXPECT_EQ(system_->GetCurrentValue().duty, 100);
    // A locked fan's duty is a fixed 100, not the 20 on the board, so the speed reading is the
    // sole library call.
    EXPECT_THAT(FakeBoard::Calls(), ElementsAre("GetSensorCurrentValue(4,1)"));
}

// The controller receives the flag as given, while the question's gui value becomes 0 or 1. Dirty
// follows from comparing that gui value with cmos: here 5 gives gui 1 against cmos 0.
TEST_F(FanTest, ManualModeMirrorsIntoTheFanQuestion) {
    host_.questions[engine::CPU_Fan_Control_UQI].cmos = 0;
    host_.questions[engine::System_Fan_Control_UQI].cmos = 1;

    cpu_->SetManualMode(5);
    EXPECT_EQ(State().fans[0].manual, 5);
    EXPECT_EQ(host_.questions[engine::CPU_Fan_Control_UQI].gui, 1u);
    EXPECT_TRUE(cpu_->IsDirty());

    // The system fan's question already holds manual in firmware: not dirty.
    system_->SetManualMode(1);
    EXPECT_EQ(State().fans[2].manual, 1);
    EXPECT_EQ(host_.questions[engine::System_Fan_Control_UQI].gui, 1u);
    EXPECT_FALSE(system_->IsDirty());
    system_->SetManualMode(0);
    EXPECT_EQ(host_.questions[engine::System_Fan_Control_UQI].gui, 0u);
    EXPECT_TRUE(system_->IsDirty());
}

// The kind of number decides, not its value: 1.0 is refused although it equals 1. On a locked fan
// even a valid flag is dropped without an error.
TEST_F(FanTest, ManualModeRejectsFractionsAndLockedFansIgnoreIt) {
    try {
        cpu_->SetManualMode(1.0);
        FAIL() << "a fraction was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "Unexpected data type: int required");
    }
    cpu_->Locked = true;
    cpu_->SetManualMode(1);
    EXPECT_THAT(FakeBoard::Calls(), IsEmpty());
    EXPECT_EQ(host_.questions[engine::CPU_Fan_Control_UQI].gui, 0u);
    EXPECT_FALSE(cpu_->IsDirty());
}

TEST_F(FanTest, MinimumDutySmoothingAndZone) {
    cpu_->SetMinPwmDutyPercent(50);
    EXPECT_EQ(State().fans[0].min_pwm, 127u);
    EXPECT_EQ(cpu_->GetMinPwmDutyPercent(), 49);
    // Values above 100 are clamped before scaling, so 250.0 stores 255 and not an overflowed byte.
    cpu_->SetMinPwmDutyPercent(250.0);
    EXPECT_EQ(State().fans[0].min_pwm, 255u);
    EXPECT_EQ(cpu_->GetMinPwmDutyPercent(), 100);

    cpu_->SetSmoothingValue(3);
    EXPECT_EQ(cpu_->GetSmoothingValue(), 3.0);
    EXPECT_TRUE(cpu_->IsDirty());

    system_->SetZoneAssociation(VORNIX_ZONE_ASSOCIATION_ALWAYS_ON);
    EXPECT_EQ(State().fans[2].association, VORNIX_ZONE_ASSOCIATION_ALWAYS_ON);
    // Unlike the smoothing value, a zone change leaves the fan clean.
    EXPECT_FALSE(system_->IsDirty());
    EXPECT_THROW(system_->SetZoneAssociation(3.0), Error);
}

// Setters do nothing and getters fall back to 0, but the speed still comes from the sensor
// library.
TEST_F(FanTest, FanWithoutControllerOutputNeverCallsTheController) {
    unknown_->SetManualMode(1);
    unknown_->SetMinPwmDutyPercent(10);
    unknown_->SetZoneAssociation(3);
    EXPECT_EQ(unknown_->GetManualMode(), 0);
    EXPECT_EQ(unknown_->GetCurrentValue().rpm, 500);
    EXPECT_EQ(unknown_->GetCurrentValue().duty, 0);
    for (const std::string& call : FakeBoard::Calls()) {
        // rfind with start position 0 matches only at the beginning, so this is a prefix test.
        EXPECT_EQ(call.rfind("GetSensorCurrentValue", 0), 0u) << call;
    }
}

TEST_F(FanTest, FanChannelsHaveNoThresholds) {
    EXPECT_FALSE(cpu_->GetThresholdHigh());
    EXPECT_FALSE(cpu_->GetThresholdLow());
    EXPECT_FALSE(cpu_->GetNominalValue());
    EXPECT_FALSE(cpu_->SetThresholdHigh(1));
    EXPECT_FALSE(cpu_->SetThresholdLow(1));
    EXPECT_FALSE(cpu_->ThresholdChanged());
    EXPECT_FALSE(cpu_->GetThresholdChanged());
    // This check has to precede the reading below, which does call the library.
    EXPECT_THAT(FakeBoard::Calls(), IsEmpty());
    EXPECT_EQ(cpu_->GetCurrentValueSimple().AsDouble(), 2400);
}

} // namespace
} // namespace qmon::cooling
