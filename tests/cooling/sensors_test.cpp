/*
 * Checks the layer between typed sensor requests and the sensor library's call table. A request is
 * first checked by sensor type or kind of number, and a refused one must leave the call log empty.
 * Accepted requests go to the library, and their results come back raw or as true or false,
 * depending on the method. Current values can also be shared within a reading pass, which the call
 * log makes visible. The last two tests cover failures before any sensor can be used: a library
 * that cannot be loaded and an incomplete call table.
 */
#include "cooling/sensors.h"

#include "components/dll_loader.h"
#include "components/dunvarra_type_defs.h"
#include "platform/error.h"
#include "platform/reading_pass.h"
#include "platform/registry.h"
#include "tests/support/fake_fan_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qmon::cooling {
namespace {

using fakes::FakeBoard;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One sensor of each type is added, so every accepted type has a count of 1 and index 0 is valid
// for it.
class SensorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeBoard::Reset();
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, 6, 41.5);
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, 10, 2400);
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VOLT, 30, 1.325);
        FakeBoard::AddSensor(Sensors::SENSOR_TYPE_FAN, 40, 1800);
    }
    Sensors sensors_{FakeBoard::Senvio()};
};

// The valid type numbers have a gap at 3, so a plain range check would let it through; -1 and 5
// cover the two ends.
TEST_F(SensorsTest, TypeThreeIsNoTypeAndCallsNothing) {
    const std::int32_t bad = 3;
    EXPECT_FALSE(sensors_.GetSensorCount(bad));
    EXPECT_FALSE(sensors_.GetSensorState(bad, 0));
    EXPECT_FALSE(sensors_.GetSensorThresholdHigh(bad, 0));
    EXPECT_FALSE(sensors_.GetSensorThresholdLow(bad, 0));
    EXPECT_FALSE(sensors_.GetSensorNominalValue(bad, 0));
    EXPECT_FALSE(sensors_.SetSensorThresholdHigh(bad, 0, 1.0));
    EXPECT_FALSE(sensors_.SetSensorThresholdLow(bad, 0, 1.0));
    EXPECT_FALSE(sensors_.SetSensorNominalValue(bad, 0, 1.0));
    EXPECT_FALSE(sensors_.GetSensorCurrentValue(bad, 0));
    EXPECT_FALSE(sensors_.ThresholdChanged(bad, 0));
    EXPECT_FALSE(sensors_.IdentifySensor(bad, 0));
    EXPECT_FALSE(sensors_.GetDefaultThresholdLow(bad, 0));
    EXPECT_FALSE(sensors_.GetDefaultThresholdHigh(bad, 0));
    EXPECT_FALSE(sensors_.GetSensorCount(-1));
    EXPECT_FALSE(sensors_.GetSensorCount(5));
    EXPECT_THAT(FakeBoard::Calls(), IsEmpty());
}

TEST_F(SensorsTest, AcceptedTypesPassThroughUnconverted) {
    for (const std::int32_t type : Sensors::SENSOR_TYPES_LIST) {
        EXPECT_EQ(sensors_.GetSensorCount(type), 1) << type;
    }
    // Index 0 is the position within the type; the result 10 is the identifier the sensor was
    // added with.
    EXPECT_EQ(sensors_.IdentifySensor(Sensors::SENSOR_TYPE_VFAN, 0), 10);
    EXPECT_EQ(sensors_.GetSensorCurrentValue(Sensors::SENSOR_TYPE_TEMP, 0), 41.5);
    EXPECT_EQ(sensors_.GetSensorCurrentValue(Sensors::SENSOR_TYPE_VOLT, 0), 1.325);
}

// Inside a reading pass the first reading of a type reads the whole type in one call and
// the pass's other readings of it come from that call; a new pass reads again. Outside a
// pass, without the optional call and when it fails, each reading is a call of its own.
TEST_F(SensorsTest, OnePassReadsEachTypeOnce) {
    // The new sensor takes index 1 of its type, after the one from the fixture.
    const std::int32_t second = FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, 5, 30.0);
    const std::int32_t temp = Sensors::SENSOR_TYPE_TEMP;
    auto setSecond = [&](double value) {
        FakeBoard::With([&](auto& s) { s.sensors[temp][second].value = value; });
    };
    // The third argument is the optional call that reads a whole type at once; the fixture's own
    // object is built without it.
    const Sensors readAll(FakeBoard::Senvio(), {}, FakeBoard::SenvioReadAll());
    FakeBoard::ClearCalls();
    {
        // The pass lasts as long as this object, so the braces decide where one pass ends and the
        // next begins.
        const platform::ReadingPass tick;
        EXPECT_EQ(readAll.GetSensorCurrentValue(temp, 0), 41.5);
        setSecond(31.0); // after the pass read the board
        // Still 30.0, because the first temperature reading fetched this sensor too. Readings
        // within a pass thus belong to one moment.
        EXPECT_EQ(readAll.GetSensorCurrentValue(temp, 1), 30.0);
        EXPECT_EQ(readAll.GetSensorCurrentValue(Sensors::SENSOR_TYPE_FAN, 0), 1800);
        // The shared result has no entry for index 7, so this reading falls back to a call of its
        // own, the third in the log.
        EXPECT_EQ(readAll.GetSensorCurrentValue(temp, 7), 0.0); // beyond the type's sensors
    }
    EXPECT_THAT(FakeBoard::Calls(),
                ElementsAre("GetSensorCurrentValues(0,32)", "GetSensorCurrentValues(2,32)",
                            "GetSensorCurrentValue(0,7)"));
    {
        const platform::ReadingPass tick;
        // The new pass fetches again and sees the 31.0 that the previous pass did not.
        EXPECT_EQ(readAll.GetSensorCurrentValue(temp, 1), 31.0);
    }
    // Drops the second pass's call, so the log below starts with the reading made outside a pass.
    FakeBoard::ClearCalls();
    EXPECT_EQ(readAll.GetSensorCurrentValue(temp, 1), 31.0);
    {
        const platform::ReadingPass tick;
        EXPECT_EQ(sensors_.GetSensorCurrentValue(temp, 1), 31.0); // no optional call
        FakeBoard::With([](auto& s) { s.read_all_fails = true; });
        // The failed whole-type call is tried first and logged, then the single call supplies the
        // value, so the caller still gets 41.5.
        EXPECT_EQ(readAll.GetSensorCurrentValue(temp, 0), 41.5);
    }
    EXPECT_THAT(FakeBoard::Calls(),
                ElementsAre("GetSensorCurrentValue(0,1)", "GetSensorCurrentValue(0,1)",
                            "GetSensorCurrentValues(0,32)", "GetSensorCurrentValue(0,0)"));
}

// A low default exists for fans and voltages, a high default for temperatures and voltages, and
// the VFAN type has neither. The refused requests come first so that the empty log can be checked
// before the accepted ones add to it.
TEST_F(SensorsTest, DefaultThresholdsOnlyForTheirTypes) {
    EXPECT_FALSE(sensors_.GetDefaultThresholdLow(Sensors::SENSOR_TYPE_TEMP, 0));
    EXPECT_FALSE(sensors_.GetDefaultThresholdLow(Sensors::SENSOR_TYPE_VFAN, 0));
    EXPECT_FALSE(sensors_.GetDefaultThresholdHigh(Sensors::SENSOR_TYPE_FAN, 0));
    EXPECT_FALSE(sensors_.GetDefaultThresholdHigh(Sensors::SENSOR_TYPE_VFAN, 0));
    EXPECT_THAT(FakeBoard::Calls(), IsEmpty());
    EXPECT_EQ(sensors_.GetDefaultThresholdLow(Sensors::SENSOR_TYPE_FAN, 0), 1.25);
    EXPECT_EQ(sensors_.GetDefaultThresholdLow(Sensors::SENSOR_TYPE_VOLT, 0), 1.25);
    EXPECT_EQ(sensors_.GetDefaultThresholdHigh(Sensors::SENSOR_TYPE_TEMP, 0), 99.5);
    EXPECT_EQ(sensors_.GetDefaultThresholdHigh(Sensors::SENSOR_TYPE_VOLT, 0), 99.5);
}

TEST_F(SensorsTest, PollingIntervalMustBeAWholeNumber) {
    EXPECT_FALSE(sensors_.SetPollingInterval(2.5));
    // Refused although its value is whole: what counts is that it was passed as a fraction. The
    // refusal is a false result, not an exception.
    EXPECT_FALSE(sensors_.SetPollingInterval(1000.0));
    EXPECT_THAT(FakeBoard::Calls(), IsEmpty());
    EXPECT_EQ(sensors_.SetPollingInterval(1000), Sensors::SUCCESS);
    EXPECT_EQ(sensors_.GetPollingInterval(), 1000);
    EXPECT_THAT(FakeBoard::Calls(),
                ElementsAre("SetPollingInterval(1000)", "GetPollingInterval()"));
}

TEST_F(SensorsTest, SetterResultsBecomeTrueOrFalseExceptNominal) {
    struct Case {
        std::int32_t library_result;
        bool expected;
    };
    // Any nonzero library result counts as true, so -7 does as well. The nominal setter hands the
    // number through, and a caller must not treat it as a plain true or false.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{-7, true}}) {
        FakeBoard::With([&](fakes::FakeBoardState& s) {
            s.set_threshold_result = c.library_result;
            s.set_nominal_result = c.library_result;
            s.threshold_changed_result = c.library_result;
        });
        EXPECT_EQ(sensors_.SetSensorThresholdHigh(Sensors::SENSOR_TYPE_TEMP, 0, 80.0), c.expected);
        EXPECT_EQ(sensors_.SetSensorThresholdLow(Sensors::SENSOR_TYPE_VOLT, 0, 1.0), c.expected);
        EXPECT_EQ(sensors_.ThresholdChanged(Sensors::SENSOR_TYPE_TEMP, 0), c.expected);
        EXPECT_EQ(sensors_.SetSensorNominalValue(Sensors::SENSOR_TYPE_VOLT, 0, 1.2),
                  c.library_result);
    }
}

TEST_F(SensorsTest, ThresholdGettersPassAFreshZeroUpdateTime) {
    FakeBoard::With([](fakes::FakeBoardState& s) {
        s.sensors[Sensors::SENSOR_TYPE_TEMP][0].threshold_high = 95.0;
    });
    // The caller's 1234 does not reach the library: the log shows 0 as the third argument for both
    // calls.
    EXPECT_EQ(sensors_.GetSensorThresholdHigh(Sensors::SENSOR_TYPE_TEMP, 0, 1234), 95.0);
    EXPECT_EQ(sensors_.GetSensorThresholdHigh(Sensors::SENSOR_TYPE_TEMP, 0), 95.0);
    // The fake writes 4242 into the word; a reused word would show it on the second call.
    EXPECT_THAT(FakeBoard::Calls(),
                ElementsAre("GetSensorThresholdHigh(0,0,0)", "GetSensorThresholdHigh(0,0,0)"));
}

TEST_F(SensorsTest, SupportAndRedetect) {
    EXPECT_TRUE(sensors_.SensorSupported());
    sensors_.QueueFanRedetect();
    EXPECT_THAT(FakeBoard::Calls(), ElementsAre("SensorSupported()", "QueueFanRedetect()"));
    // With its sensors gone the board reports no support. The log is compared before this reset.
    FakeBoard::Reset();
    EXPECT_FALSE(sensors_.SensorSupported());
}

TEST(SensorsLoadTest, MissingLibraryFailsWithItsMessage) {
    auto registry = platform::MakeMemoryRegistry();
    registry->CreateKey(platform::kAppKey);
    // The loader takes its directory from this value; the memory registry keeps the test away from
    // the machine's real one.
    registry->SetValue(platform::kAppKey, "InstallDir", std::string("/nonexistent/qmon"));
    try {
        (void)Sensors::Load(components::DllLoader(*registry));
        FAIL() << "loading from an empty directory succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), error_kind::kDllLoad);
        EXPECT_EQ(e.Text(), "Sensor DLL Module not loaded");
    }
}

TEST(SensorsLoadTest, IncompleteCallTableIsRefused) {
    components::SenvioApi api = FakeBoard::Senvio();
    // One empty entry is enough for refusal at construction, so a gap shows up there and not at
    // the first use of that call.
    api.QueueFanRedetect = nullptr;
    // The braces matter: with parentheses this statement would declare a variable named api
    // instead of building an object from it.
    EXPECT_THROW(Sensors{api}, Error);
}

} // namespace
} // namespace qmon::cooling
