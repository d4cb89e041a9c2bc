/*
 * Exercises temperature channels, which store Celsius in the controller but accept and show values
 * in the unit chosen by a flag. A zone has a low limit, an all-on limit and a range; the high
 * limit is low plus range, and the range must be an entry of a fixed table. Tests set the zone
 * directly, call the channel, then check what the zone holds and which ranges were sent. Many
 * expected values depend on the kind of number: integers convert with floored division, fractions
 * keep their decimals, and offsets have truncation rules of their own. The last test covers a
 * plain voltage reading.
 */
#include "cooling/temp.h"

#include "cooling/cooling_constants.h"
#include "cooling/reading_sensor.h"
#include "platform/error.h"
#include "tests/support/fake_fan_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qmon::cooling {
namespace {

using fakes::FakeBoard;
using fakes::FakeBoardState;
using fakes::FakeHost;
using fakes::FakeZone;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first sensor belongs to controller zone 0, the second to zone 1, and the third to none.
// Channels start in Celsius, so a test has to ask for Fahrenheit.
class TempTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeBoard::Reset();
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_CPU, -20.5);
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_ZONE_2, 45.5);
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, 77, 30.0); // no zone
        cpu_ = std::make_unique<Temp>(host_, 0, sensors_, vornix_);
        zone_ = std::make_unique<Temp>(host_, 1, sensors_, vornix_);
        plain_ = std::make_unique<Temp>(host_, 2, sensors_, vornix_);
        FakeBoard::ClearCalls();
    }
    // Zone 2's controller state (zone_ is the zone A sensor: controller zone 1).
    static FakeZone Zone() {
        return FakeBoard::With([](FakeBoardState& s) { return s.zones[1]; });
    }
    // Overwrites the whole zone, so an all-on limit set earlier returns to 90 unless it is passed
    // again.
    static void SetZone(std::int32_t limit, double range, std::int32_t all_on = 90) {
        FakeBoard::With([&](FakeBoardState& s) { s.zones[1] = FakeZone{limit, all_on, range}; });
    }
    static std::vector<double> RangesSent() {
        return FakeBoard::With([](FakeBoardState& s) { return s.ranges_sent; });
    }
    // Switches the two zone channels; the one without a zone stays in Celsius.
    void Fahrenheit() { zone_->bCelsius = false, cpu_->bCelsius = false; }

    FakeHost host_;
    Sensors sensors_{FakeBoard::Senvio()};
    components::VornixApi vornix_ = FakeBoard::Vornix();
    std::unique_ptr<Temp> cpu_, zone_, plain_;
};

TEST_F(TempTest, ConversionsFollowTheTypeOfTheValue) {
    Fahrenheit();
    struct Case {
        const char* what;
        Number result;
        Number expected;
    };
    // Integer steps floor at the division. Fahrenheit(-11) is -99/5 = -20, plus 32 = 12, where the
    // exact value is 12.2. Celsius(100) is 340/9, floored to 37. Range conversions scale without
    // the 32, so -19 gives -95/9, floored to -11. Going from Celsius to a Fahrenheit range
    // multiplies by 1.8 and so yields a fraction even for an integer.
    const Case cases[] = {
        {"Fahrenheit(-11)", zone_->Fahrenheit(-11), 12},
        {"Fahrenheit(45.5)", zone_->Fahrenheit(45.5), 113.9},
        {"Fahrenheit(10)", zone_->Fahrenheit(10), 50},
        {"Celsius(0)", zone_->Celsius(0), -18},
        {"Celsius(100)", zone_->Celsius(100), 37},
        {"Celsius(212.0)", zone_->Celsius(212.0), 100.0},
        {"CelsiusRangeConvert(-19)", zone_->CelsiusRangeConvert(-19), -11},
        {"CelsiusRangeConvert(18)", zone_->CelsiusRangeConvert(18), 10},
        {"FahrenheitRangeConvert(10)", zone_->FahrenheitRangeConvert(10), 18.0},
    };
    for (const Case& c : cases) {
        // Checked apart from the value, since 18 and 18.0 compare equal.
        EXPECT_EQ(c.result.IsInteger(), c.expected.IsInteger()) << c.what;
        EXPECT_NEAR(c.result.AsDouble(), c.expected.AsDouble(), 1e-9) << c.what;
    }
    // With Celsius display the same conversions return their argument unchanged, kind included.
    zone_->bCelsius = true;
    EXPECT_TRUE(zone_->FahrenheitRangeConvert(10).IsInteger());
    EXPECT_EQ(zone_->Fahrenheit(-11), Number(-11));
}

TEST_F(TempTest, LowLimitsInFahrenheitDisplay) {
    Fahrenheit();
    SetZone(10, 5);
    EXPECT_EQ(zone_->GetTempLow(TEMP_TYPE_ABSOLUTE), Number(50));
    SetZone(-11, 5);
    EXPECT_EQ(zone_->GetTempLow(TEMP_TYPE_ABSOLUTE), Number(12));
    zone_->SetTempLow(0, TEMP_TYPE_ABSOLUTE);
    // 0 F is -160/9 = -17.8, which floors to -18.
    EXPECT_EQ(Zone().limit, -18);
    EXPECT_TRUE(zone_->IsDirty());

    // Offset kind: a difference, truncated on reading.
    SetZone(-11, 5);
    // Truncation, not flooring, is what lets the offset survive a round trip: -19 converts back to
    // -11, whereas a floored -20 would be written as -12.
    EXPECT_EQ(zone_->GetTempLow(TEMP_TYPE_OFFSET), Number(-19)); // -19.8
    zone_->SetTempLow(-19, TEMP_TYPE_OFFSET);
    EXPECT_EQ(Zone().limit, -11);
}

TEST_F(TempTest, AllOnLimitsAndTheirButtons) {
    Fahrenheit();
    SetZone(40, 5, -10);
    const Number offset = zone_->GetTempAllOn(TEMP_TYPE_OFFSET);
    // This offset stays a fraction, unlike the low limit's offset, which is truncated to an
    // integer.
    EXPECT_TRUE(offset.IsFraction());
    EXPECT_DOUBLE_EQ(offset.AsDouble(), -18.0);
    SetZone(40, 5, 85);
    EXPECT_EQ(zone_->GetTempAllOn(TEMP_TYPE_ABSOLUTE), Number(185));

    zone_->SetTempAllOnButton(194);
    EXPECT_EQ(Zone().all_on, 90);
    // Offsets are differences, so -18 F becomes -90/9 = -10 without the 32, while the absolute 212
    // below becomes 100.
    cpu_->SetCpuTempOffsetAllOnButton(-18);
    EXPECT_EQ(FakeBoard::With([](FakeBoardState& s) { return s.zones[0].all_on; }), -10);
    cpu_->SetCpuTempAbsoluteAllOnButton(212);
    EXPECT_EQ(FakeBoard::With([](FakeBoardState& s) { return s.zones[0].all_on; }), 100);
    EXPECT_EQ(host_.messages.size(), 3u);

    try {
        zone_->SetTempAllOnButton(80.5);
        FAIL() << "a fraction was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "Unexpected data type: int required");
    }
    EXPECT_THROW(zone_->SetTempLow(1.5, TEMP_TYPE_ABSOLUTE), Error);
    // 7 is neither of the two temperature kinds and is refused.
    EXPECT_THROW(zone_->SetTempLow(1, 7), Error);
    // The rejected calls must neither announce a change nor touch the zone, so both the count and
    // the limit are as before.
    EXPECT_EQ(host_.messages.size(), 3u);
    EXPECT_EQ(Zone().all_on, 90);
}

// The range cases, checked against what the controller holds afterwards.
TEST_F(TempTest, SetTempRangeTable) {
    struct Case {
        bool celsius;
        Number value;
        double start;
        double held;
        std::vector<double> sent;
    };
    // An integer matches every entry with that whole part, and each match is sent in turn: 2 sends
    // 2 and then 2.5, and the last one stays. A fraction must match after rounding to two
    // decimals, so 13.0 finds nothing while 24.0 F becomes 13.333 and finds 13.33. With no match
    // nothing is sent and the old range stays. In Fahrenheit, the integer 4 floors to 2 and again
    // sends both entries.
    const Case cases[] = {
        {true, 2, 5, 2.5, {2, 2.5}},      {true, 13.0, 5, 5, {}},
        {true, 13.33, 5, 13.33, {13.33}}, {true, 13, 5, 13.33, {13.33}},
        {true, 3, 5, 3.33, {3.33}},       {true, 7, 5, 5, {}},
        {true, 2.0, 5, 2, {2}},           {true, 80, 5, 80, {80}},
        {false, 18, 5, 10, {10}},         {false, 24.0, 5, 13.33, {13.33}},
        {false, 4.5, 5, 2.5, {2.5}},      {false, 4, 5, 2.5, {2, 2.5}},
    };
    for (const Case& c : cases) {
        zone_->bCelsius = c.celsius;
        SetZone(40, c.start);
        // Also empties the list of sent ranges, so a case sees just its own.
        FakeBoard::ClearCalls();
        zone_->SetTempRange(c.value);
        EXPECT_EQ(Zone().range, c.held) << c.value.ToString() << (c.celsius ? " C" : " F");
        EXPECT_EQ(RangesSent(), c.sent) << c.value.ToString() << (c.celsius ? " C" : " F");
    }
}

TEST_F(TempTest, GetTempRangeReadsTableEntriesOnly) {
    // Small noise in the held value is rounded away before the table lookup.
    SetZone(40, 13.3300000001);
    EXPECT_EQ(zone_->GetTempRange(), Number(13.33));
    SetZone(40, 7);
    EXPECT_FALSE(zone_->GetTempRange());
    // The high limit depends on the range, so it is absent too when the range is no table entry.
    EXPECT_FALSE(zone_->GetTempHigh(TEMP_TYPE_ABSOLUTE));

    Fahrenheit();
    SetZone(40, 5);
    zone_->SetTempRange(18);
    const auto range = zone_->GetTempRange();
    ASSERT_TRUE(range);
    EXPECT_TRUE(range->IsFraction());
    EXPECT_DOUBLE_EQ(range->AsDouble(), 18.0);
    EXPECT_EQ(zone_->GetTempHigh(TEMP_TYPE_ABSOLUTE), Number(122)); // 104 + 18
}

// From 50 + 2 the next entry gives 52.5, which is still 52 in whole degrees, so a second step
// follows at once and ends at 53.33. Both steps reach the controller.
TEST_F(TempTest, IncrementTempHighSkipsStepsTheUserCannotSee) {
    SetZone(50, 2);
    const auto high = zone_->IncrementTempHigh(60, TEMP_TYPE_ABSOLUTE);
    EXPECT_EQ(Zone().range, 3.33);
    EXPECT_EQ(RangesSent(), (std::vector<double>{2.5, 3.33}));
    ASSERT_TRUE(high);
    EXPECT_DOUBLE_EQ(high->AsDouble(), 53.33);
}

TEST_F(TempTest, IncrementTempHighCases) {
    struct Case {
        bool celsius;
        std::int32_t low;
        double start;
        Number max;
        double held;
        double returned;
    };
    // Whole degrees are what count against max: 52.5 is accepted under a max of 52, but the
    // following 53.33 is not. In Fahrenheit the first step already moves from 125.6 to 126.5, a
    // new whole degree, so no repeat follows.
    const Case cases[] = {
        {true, 50, 80, 200, 80, 130},      // last entry: nothing changes
        {true, 50, 2, 52, 2.5, 52.5},      // the repeat would pass max
        {true, 50, 2, 51, 2, 52},          // even the first step passes max
        {true, 50, 10, 100, 13.33, 63.33}, // a visible step: no repeat
        {false, 50, 2, 200, 2.5, 126.5},   // 122 F + 3.6 -> 122 F + 4.5: visible
        {true, 50, 7, 200, 7, -1},         // not a table entry: absent
    };
    for (const Case& c : cases) {
        zone_->bCelsius = c.celsius;
        SetZone(c.low, c.start);
        const auto high = zone_->IncrementTempHigh(c.max, TEMP_TYPE_ABSOLUTE);
        EXPECT_EQ(Zone().range, c.held) << c.start << " max " << c.max.ToString();
        // A negative expected value marks an absent result; no real result in the table is
        // negative.
        if (c.returned < 0) {
            EXPECT_FALSE(high);
        } else {
            ASSERT_TRUE(high);
            EXPECT_NEAR(high->AsDouble(), c.returned, 1e-9) << c.start;
        }
    }
}

// With a frozen range the high limit stays at 52 after any number of steps, so a loop waiting for
// a visible change would not end. The bound on sent ranges catches that.
TEST_F(TempTest, IncrementTempHighEndsWhenTheControllerIgnoresTheRange) {
    SetZone(50, 2);
    FakeBoard::With([](FakeBoardState& s) { s.range_frozen = true; });
    const auto high = zone_->IncrementTempHigh(60, TEMP_TYPE_ABSOLUTE);
    ASSERT_TRUE(high);
    EXPECT_EQ(high->AsDouble(), 52.0);
    EXPECT_LE(RangesSent().size(), 16u);
}

TEST_F(TempTest, DecrementTempHighCases) {
    struct Case {
        bool celsius;
        double start;
        double held;
    };
    // Lowering takes one entry at a time, even when the whole degree stays the same: 2.5 goes to
    // 2. It stops at the first entry and leaves a range outside the table alone.
    const Case cases[] = {
        {true, 2, 2}, {true, 2.5, 2}, {true, 13.33, 10}, {false, 3.33, 2.5}, {true, 7, 7},
    };
    for (const Case& c : cases) {
        zone_->bCelsius = c.celsius;
        SetZone(50, c.start);
        zone_->DecrementTempHigh(TEMP_TYPE_ABSOLUTE);
        EXPECT_EQ(Zone().range, c.held) << c.start;
    }
}

TEST_F(TempTest, CurrentValueIsATripleUnlessLocked) {
    SetZone(40, 10);
    TempReading reading = zone_->GetCurrentValue();
    EXPECT_EQ(reading.value, Number(45.5));
    ASSERT_TRUE(reading.HasLimits());
    EXPECT_EQ(*reading.low, Number(40));
    EXPECT_EQ(*reading.high, Number(50.0));

    Fahrenheit();
    reading = zone_->GetCurrentValue();
    EXPECT_DOUBLE_EQ(reading.value.AsDouble(), 113.9);
    EXPECT_EQ(*reading.low, Number(104));
    EXPECT_DOUBLE_EQ(reading.high->AsDouble(), 122.0);

    zone_->Locked = true;
    FakeBoard::ClearCalls();
    reading = zone_->GetCurrentValue();
    EXPECT_FALSE(reading.HasLimits());
    EXPECT_FALSE(reading.high);
    // Locked, the channel reads its sensor and never asks the controller for limits.
    EXPECT_THAT(FakeBoard::Calls(), ElementsAre("GetSensorCurrentValue(0,1)"));

    // A temperature without a controller zone has no limits either.
    EXPECT_FALSE(plain_->GetCurrentValue().HasLimits());
    EXPECT_FALSE(plain_->VornixID);
}

// Truncation goes toward zero, so -20.5 gives -20 and not -21. It comes after the unit conversion:
// -20.5 is -36.9 F, shown as -36, whereas converting -20 would also give -36 but from a different
// value.
TEST_F(TempTest, CpuOffsetValueIsTruncated) {
    FakeBoard::With([](FakeBoardState& s) { s.zones[0] = FakeZone{-15, -5, 5}; });
    TempReading reading = cpu_->GetCpuOffsetCurrentValue();
    EXPECT_EQ(reading.value, Number(-20));
    EXPECT_TRUE(reading.value.IsInteger());
    EXPECT_EQ(*reading.low, Number(-15));
    EXPECT_EQ(*reading.high, Number(-10));

    Fahrenheit();
    reading = cpu_->GetCpuOffsetCurrentValue();
    EXPECT_EQ(reading.value, Number(-36)); // -36.9
    EXPECT_EQ(*reading.low, Number(-27));  // -27.0
    EXPECT_EQ(*reading.high, Number(-18)); // -27 + 9.0

    cpu_->Locked = true;
    reading = cpu_->GetCpuOffsetCurrentValue();
    EXPECT_FALSE(reading.HasLimits());
    // A locked channel skips the truncation as well as the limits.
    EXPECT_DOUBLE_EQ(reading.value.AsDouble(), -36.9);
}

TEST_F(TempTest, SensorOperationsOnTemperatures) {
    FakeBoard::With([](FakeBoardState& s) {
        s.sensors[Sensors::SENSOR_TYPE_TEMP][1].threshold_high = 100;
        s.sensors[Sensors::SENSOR_TYPE_TEMP][1].nominal = 25;
    });
    Fahrenheit();
    EXPECT_EQ(zone_->Name, "Temperature 1");
    EXPECT_DOUBLE_EQ(zone_->GetCurrentValueSimple().AsDouble(), 113.9);
    EXPECT_DOUBLE_EQ(zone_->GetThresholdHigh()->AsDouble(), 212.0);
    EXPECT_DOUBLE_EQ(zone_->GetNominalValue()->AsDouble(), 77.0);
    // Temperatures have a high threshold but no low one, for reading or for setting.
    EXPECT_FALSE(zone_->GetThresholdLow());
    EXPECT_FALSE(zone_->SetThresholdLow(3));

    // Accepted: stays clean. Refused: dirty.
    EXPECT_EQ(zone_->SetThresholdHigh(90), true);
    EXPECT_FALSE(zone_->IsDirty());
    FakeBoard::With([](FakeBoardState& s) { s.set_threshold_result = 0; });
    EXPECT_EQ(zone_->SetThresholdHigh(90.5), false);
    EXPECT_TRUE(zone_->IsDirty());
    // Reading converts to Fahrenheit, but setting does not: 90.5 reaches the library as given.
    EXPECT_EQ(FakeBoard::Calls().back(), "SetSensorThresholdHigh(0,1,90.500000,0)");
}

// Uses no fixture, so it has to reset the shared board itself.
TEST(VoltTest, VoltagesReadUnconvertedAndHaveNoChannel) {
    FakeBoard::Reset();
    // This identifier maps to a controller output on a fan. Reusing it on a voltage shows that the
    // sensor type matters too, since the channel below stays empty.
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VOLT, SENSOR_VFAN1, 1.325);
    FakeBoard::With(
        [](FakeBoardState& s) { s.sensors[Sensors::SENSOR_TYPE_VOLT][0].threshold_low = 1.1; });
    const Sensors sensors(FakeBoard::Senvio());
    const components::VornixApi vornix = FakeBoard::Vornix();
    ReadingSensor volt(Sensors::SENSOR_TYPE_VOLT, 0, sensors, vornix);
    EXPECT_EQ(volt.Name, "Voltage 0");
    EXPECT_EQ(volt.SensorID, SENSOR_VFAN1);
    EXPECT_FALSE(volt.VornixID);
    EXPECT_EQ(volt.GetCurrentValueSimple(), Number(1.325));
    EXPECT_EQ(volt.GetThresholdLow(), Number(1.1));
    EXPECT_EQ(volt.SetThresholdLow(1.0), true);
    EXPECT_FALSE(volt.IsDirty());
}

} // namespace
} // namespace qmon::cooling
