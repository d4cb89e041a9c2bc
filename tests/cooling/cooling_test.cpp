/*
 * Exercises the Cooling model against a simulated board, checking both the values it returns and
 * the library calls it makes. The fixture fills the board with sensors, then a test builds the
 * model from the fake's two function tables, a fake host and an in-memory registry. The model
 * lists its sensors and records its cancel snapshot while it is being built, so board and host
 * must be prepared before that. Failures are staged by replacing single functions in a copy of a
 * table, or by changing the fake's state. That state is shared by the whole program, so it is
 * reset before each test and again inside loops that build a new model for each case.
 */
#include "cooling/cooling.h"

#include "components/component_status.h"
#include "components/dll_loader.h"
#include "components/dunvarra_type_defs.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/user_error.h"
#include "tests/support/fake_fan_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qmon::cooling {
namespace {

using fakes::FakeBoard;
using fakes::FakeBoardState;
using fakes::FakeHost;
using fakes::FakeZone;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A board with the three zones and the four fans (15 and 16 share output 3).
void AddStandardSensors() {
    // The order matters as well as the identifiers: tests index the resulting lists, so the
    // processor zone must stay first and zone 3 third among the temperatures.
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_CPU, 48);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_ZONE_2, 36);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_ZONE_3, 33);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN1, 2100);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN2, 1500);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN3, 1400);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN4, 1300);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VOLT, 20, 1.325);
    FakeBoard::With([](FakeBoardState& s) {
        // The three numbers are the low limit, the All Fans On limit and the range, in Celsius.
        // Entry 0 belongs to the processor zone, entry 1 to zone 2 and entry 2 to zone 3; later
        // expectations such as 70 for the processor's All Fans On limit come from here.
        s.zones[0] = FakeZone{50, 70, 10};
        s.zones[1] = FakeZone{40, 60, 13.33};
        s.zones[2] = FakeZone{42, 62, 8};
    });
}

// Holds what a model is built on. The host and registry are fixture members, so they outlive a
// model that a test body creates and destroys.
class CoolingTest : public ::testing::Test {
protected:
    // The board's state is static and would otherwise carry sensors, settings and recorded calls
    // from one test into the next.
    void SetUp() override {
        FakeBoard::Reset();
        AddStandardSensors();
    }
    // Builds a model from the board as it stands at this moment. Sensors added later are not in
    // its lists, and settings changed later are not in its snapshot.
    std::unique_ptr<Cooling> Make() {
        return std::make_unique<Cooling>(host_, FakeBoard::Vornix(), Sensors(FakeBoard::Senvio()),
                                         *registry_);
    }
    // Returns a copy, so a result taken earlier does not follow later writes; call it again after
    // each step to be checked.
    static FakeBoardState State() {
        return FakeBoard::With([](FakeBoardState& s) { return s; });
    }
    // Picks calls out of the fake's log in the order they were made. Searching backwards from
    // position 0 can match only at the very start, so "SetMinOff" does not pick up "GetMinOff(1)".
    static std::vector<std::string> CallsStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& call : FakeBoard::Calls()) {
            if (call.rfind(prefix, 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    FakeHost host_;
    std::unique_ptr<platform::Registry> registry_ = platform::MakeMemoryRegistry();
};

TEST_F(CoolingTest, ConstructionEnumeratesTemperaturesFansThenVoltages) {
    auto cooling = Make();
    // The argument is the sensor type: 0 for temperatures, 4 for fans and 1 for voltages.
    // ElementsAre also checks the order and that each type is counted once.
    EXPECT_THAT(CallsStartingWith("GetSensorCount"),
                ElementsAre("GetSensorCount(0)", "GetSensorCount(4)", "GetSensorCount(1)"));
    EXPECT_EQ(cooling->TempList().size(), 3u);
    EXPECT_EQ(cooling->FanList().size(), 4u);
    EXPECT_EQ(cooling->VoltList().size(), 1u);
    EXPECT_EQ(cooling->FanDict().at(SENSOR_VFAN1), cooling->FanList()[0]);
    EXPECT_EQ(cooling->FindTemp(SENSOR_TEMP_ZONE_3), cooling->TempList()[2]);
    // Fans and temperatures are looked up separately, so a temperature identifier gives null here
    // although a sensor with that identifier exists.
    EXPECT_EQ(cooling->FindFan(SENSOR_TEMP_CPU), nullptr);
    EXPECT_EQ(cooling->GetCoolingModel(), CPU_AND_SYSTEM_FAN_MODE);
    EXPECT_FALSE(cooling->IsDirty());
    EXPECT_TRUE(cooling->GetCelsiusFlag());
}

// With a duplicate identifier the list keeps both sensors, four in all, while the map keeps three
// entries. The map then points at the last sensor found, not the first.
TEST_F(CoolingTest, LaterSensorWithTheSameIdentifierTakesTheMapEntry) {
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_ZONE_2, 99);
    auto cooling = Make();
    ASSERT_EQ(cooling->TempList().size(), 4u);
    EXPECT_EQ(cooling->TempDict().at(SENSOR_TEMP_ZONE_2), cooling->TempList()[3]);
    EXPECT_EQ(cooling->TempDict().size(), 3u);
}

// The mask is either 64, which goes with zone 3 being locked, or 0. Chipset 752 locks the zone
// only on an ATX board, and the incomplete name "77" must lock nothing, so a partial match with
// 772 is not enough.
TEST_F(CoolingTest, LockMasksByChipsetAndFormFactor) {
    struct Case {
        const char* chipset;
        std::uint32_t form_factor;
        int mask;
    };
    const Case cases[] = {
        {"742", ATX_FORM_FACTOR, 64}, {"742", BTX_FORM_FACTOR, 64}, {"752", ATX_FORM_FACTOR, 64},
        {"752", BTX_FORM_FACTOR, 0},  {"772", ATX_FORM_FACTOR, 64}, {"772", BTX_FORM_FACTOR, 64},
        {"712", ATX_FORM_FACTOR, 0},  {"", ATX_FORM_FACTOR, 0},     {"77", ATX_FORM_FACTOR, 0},
    };
    for (const Case& c : cases) {
        FakeBoard::Reset();
        AddStandardSensors();
        // The host is not renewed between rounds, so both of its fields are set each time, before
        // the model reads them.
        host_.chipset = c.chipset;
        host_.form_factor = c.form_factor;
        auto cooling = Make();
        const std::string what = std::string(c.chipset) + "/" + std::to_string(c.form_factor);
        EXPECT_EQ(cooling->GetFanControlMask(), c.mask) << what;
        EXPECT_EQ(cooling->FindTemp(SENSOR_TEMP_ZONE_3)->Locked.load(), c.mask == 64) << what;
        EXPECT_FALSE(cooling->FindTemp(SENSOR_TEMP_ZONE_2)->Locked.load()) << what;
        EXPECT_FALSE(cooling->FindTemp(SENSOR_TEMP_CPU)->Locked.load()) << what;
        for (const Fan* fan : cooling->FanList()) {
            EXPECT_FALSE(fan->Locked.load()) << what;
        }
        // The locked zone shows its temperature alone.
        EXPECT_EQ(cooling->FindTemp(SENSOR_TEMP_ZONE_3)->GetCurrentValue().HasLimits(),
                  c.mask != 64)
            << what;
    }
}

// Building the model ties output 0 to zone 0 and makes no such call for the other outputs. They
// keep the -1 the fake starts with, so an association set by the board itself is not overwritten.
TEST_F(CoolingTest, ProcessorFanFollowsTheProcessorZoneOthersAreLeftAlone) {
    auto cooling = Make();
    const FakeBoardState state = State();
    EXPECT_EQ(state.fans[0].association, VORNIX_ZONE_ASSOCIATION_CPU);
    EXPECT_EQ(state.fans[1].association, -1);
    EXPECT_EQ(state.fans[2].association, -1);
    EXPECT_THAT(CallsStartingWith("SetZoneAssociation"), ElementsAre("SetZoneAssociation(0,0)"));
}

// Outputs switched one by one (as another program may leave them): the group is manual or
// automatic only when every fan the user can switch is; a locked fan and the processor fan
// do not count.
TEST_F(CoolingTest, SystemFanGroupModeIsMixedWhenItsFansDisagree) {
    // In the last case fan 11 is automatic but locked, so it is passed over; fans 15 and 16 are
    // both manual through their shared output, and the group is Manual instead of Mixed.
    const struct {
        const char* what;
        std::vector<std::int32_t> manual;
        bool lock_fan2;
        FanGroupMode expected;
    } cases[] = {
        {"none", {}, false, FanGroupMode::Automatic},
        {"the processor fan only", {SENSOR_VFAN1}, false, FanGroupMode::Automatic},
        {"fan 2 only", {SENSOR_VFAN2}, false, FanGroupMode::Mixed},
        {"the shared output only", {SENSOR_VFAN3}, false, FanGroupMode::Mixed},
        {"both outputs", {SENSOR_VFAN2, SENSOR_VFAN3}, false, FanGroupMode::Manual},
        {"the shared output, fan 2 locked", {SENSOR_VFAN3}, true, FanGroupMode::Manual},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBoard::Reset();
        AddStandardSensors();
        auto cooling = Make();
        for (const std::int32_t id : c.manual) {
            cooling->FindFan(id)->SetManualMode(1);
        }
        // The lock is set by hand on the finished model, because the standard fake host locks no
        // fan.
        cooling->FindFan(SENSOR_VFAN2)->Locked = c.lock_fan2;
        EXPECT_EQ(cooling->GetSystemFanGroupMode(), c.expected);
    }
}

TEST_F(CoolingTest, SystemFanModeCountsBothFansOnTheSharedOutput) {
    auto cooling = Make();
    // One call on fan 15 switches the output, and fan 16 reports the same output. The system count
    // is therefore 2 and, with the processor fan still automatic, so is the total.
    cooling->FindFan(SENSOR_VFAN3)->SetManualMode(1);
    EXPECT_EQ(cooling->GetSystemFanMode(), 2); // fans 15 and 16 read output 3
    EXPECT_EQ(cooling->GetCpuFanMode(), 0);
    EXPECT_EQ(cooling->GetManualFanCount(), 2);

    cooling->SetManualModeCpu(1);
    EXPECT_EQ(cooling->GetCpuFanMode(), 1);
    EXPECT_EQ(State().fans[0].manual, 1);
    EXPECT_TRUE(cooling->IsDirty());

    // Releasing the system fans must leave the processor fan in the manual mode set just before;
    // each group setter touches only its own group.
    cooling->SetManualModeSystem(0);
    EXPECT_EQ(cooling->GetSystemFanMode(), 0);
    EXPECT_EQ(State().fans[0].manual, 1);
    cooling->SetManualModeAll(1);
    EXPECT_EQ(cooling->GetManualFanCount(), 4);
    // Switching all fans also updates the host's stored answer to the fan control question, here
    // to 1 for manual, without raising a message.
    EXPECT_EQ(host_.questions[engine::System_Fan_Control_UQI].gui, 1u);
    EXPECT_TRUE(host_.messages.empty());

    // The value 0.0 is refused for its type, not its size: a whole number held as a fraction is
    // still a fraction. Had it been taken as 0, the fans would have gone automatic, so the count
    // of 4 checked after the loop shows that nothing was written.
    for (auto set :
         {&Cooling::SetManualModeAll, &Cooling::SetManualModeCpu, &Cooling::SetManualModeSystem}) {
        try {
            ((*cooling).*set)(0.0);
            FAIL() << "a fraction was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.Text(), "Unexpected data type: int required");
        }
    }
    EXPECT_EQ(cooling->GetManualFanCount(), 4);
}

// The only fan here is a system fan, so the processor setter finds nothing to switch, yet the
// model still becomes dirty. The dirty flag means that a setter ran, not that an output changed.
TEST_F(CoolingTest, ModeSettersMarkTheControllerDirtyEvenWithoutAProcessorFan) {
    FakeBoard::Reset();
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN2, 1000);
    auto cooling = Make();
    EXPECT_EQ(cooling->GetCpuFanMode(), 0);
    cooling->SetManualModeCpu(1);
    EXPECT_TRUE(cooling->IsDirty());
}

TEST_F(CoolingTest, MinOffKeepsTheProcessorFanRunning) {
    auto cooling = Make();
    FakeBoard::ClearCalls();
    cooling->SetMinOff(0);
    // Calls number the outputs from 0. Output 0 carries the processor fan and gets 1 even though 0
    // was asked for, and index 2 is written twice, once for each of the two fans that share it.
    EXPECT_THAT(CallsStartingWith("SetMinOff"), ElementsAre("SetMinOff(0,1)", "SetMinOff(1,0)",
                                                            "SetMinOff(2,0)", "SetMinOff(2,0)"));
    EXPECT_FALSE(cooling->GetMinOff());
    EXPECT_TRUE(cooling->IsDirty());
    cooling->SetMinOff(true);
    EXPECT_TRUE(cooling->GetMinOff());
    EXPECT_THROW(cooling->SetMinOff(1.0), Error);

    // A single system output at 0 is enough to turn the answer to false; true needs every system
    // output to be set.
    FakeBoard::With([](FakeBoardState& s) { s.fans[1].min_off = 0; });
    EXPECT_FALSE(cooling->GetMinOff());
}

// Output 2 refuses the minimum-speed choice: the outputs written before it are put back.
std::int32_t RefuseMinOffOnOutput2(std::int32_t fan, std::int32_t flag) {
    // The table holds plain function pointers, so the refusal is a free function. Other outputs
    // pass through to the fake and are logged, while the refused call never reaches the fake and
    // so is absent from the log checked below.
    return fan == 2 ? 7 : FakeBoard::Vornix().SetMinOff(fan, flag);
}

TEST_F(CoolingTest, MinOffRefusedPartWayPutsTheOutputsBack) {
    components::VornixApi vornix = FakeBoard::Vornix();
    vornix.SetMinOff = RefuseMinOffOnOutput2;
    Cooling cooling(host_, vornix, Sensors(FakeBoard::Senvio()), *registry_);
    // SetMinOff writes 1 to the processor output whatever is asked for. Starting it at 0 makes the
    // put-back visible: only restoring the earlier value can leave 0 at the end.
    FakeBoard::With([](FakeBoardState& s) { s.fans[0].min_off = 0; }); // as the board had it
    FakeBoard::ClearCalls();
    try {
        cooling.SetMinOff(0);
        ADD_FAILURE() << "no error";
    } catch (const UserError& error) {
        // The status number belongs in the technical text, while the text for the user names the
        // fans concerned.
        EXPECT_NE(std::string(error.what()).find("status 7"), std::string::npos);
        EXPECT_NE(error.UserText().find("chassis fans"), std::string::npos);
    }
    // The first two calls are the new values for outputs 0 and 1. After output 2 refuses, the old
    // values go back in reverse order: output 1 to 1, then output 0 to 0.
    EXPECT_THAT(CallsStartingWith("SetMinOff"), ElementsAre("SetMinOff(0,1)", "SetMinOff(1,0)",
                                                            "SetMinOff(1,1)", "SetMinOff(0,0)"));
    const FakeBoardState state = State();
    EXPECT_EQ(state.fans[0].min_off, 0);
    EXPECT_EQ(state.fans[1].min_off, 1);
    EXPECT_EQ(state.fans[2].min_off, 1);
    EXPECT_FALSE(cooling.IsDirty()) << "nothing changed";
}

// With no system fan there is no output that could say otherwise, so the answer is true without
// asking the library. The 0 on the processor output shows that this fan is left out of the
// question.
TEST_F(CoolingTest, MinOffWithOnlyAProcessorFanIsTrue) {
    FakeBoard::Reset();
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN1, 1000);
    FakeBoard::With([](FakeBoardState& s) { s.fans[0].min_off = 0; });
    auto cooling = Make();
    FakeBoard::ClearCalls();
    EXPECT_TRUE(cooling->GetMinOff());
    EXPECT_THAT(CallsStartingWith("GetMinOff"), IsEmpty());
}

TEST_F(CoolingTest, CelsiusFlagForEveryZone) {
    auto cooling = Make();
    try {
        cooling->SetCelsiusFlag(1.0);
        FAIL() << "a fraction was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "Unexpected data type: int required");
    }
    cooling->SetCelsiusFlag(0);
    EXPECT_FALSE(cooling->GetCelsiusFlag());
    for (const Temp* temp : cooling->TempList()) {
        EXPECT_FALSE(temp->bCelsius.load());
    }
    // The low limit of zone 2 is 40 C, read in Fahrenheit display as 40 * 9 / 5 + 32 = 104. The
    // flag changes how limits are shown, not what the board holds.
    EXPECT_EQ(cooling->FindTemp(SENSOR_TEMP_ZONE_2)->GetTempLow(TEMP_TYPE_ABSOLUTE), Number(104));
    // Any nonzero integer tried here counts as true; 7 is not kept as 7 but reads back as a plain
    // yes.
    cooling->SetCelsiusFlag(7);
    EXPECT_TRUE(cooling->GetCelsiusFlag());
}

TEST_F(CoolingTest, CelsiusFlagInTheRegistry) {
    auto cooling = Make();
    const auto expect_error = [&](const std::string& text) {
        try {
            (void)cooling->GetCelsiusFlagFromRegistry();
            FAIL() << "no error, expected: " << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.Text(), text);
        }
    };
    // The three failures come in stages: no key at all, a key without the value, and a value
    // stored as text. Only the first has the general message; a wrong type is reported like a
    // missing value and the text "1" is not converted.
    expect_error("An error occurred while reading Cooling defaults from the registry");
    registry_->CreateKey(platform::kAppKey);
    expect_error("An error occurred while reading Celsius Flag from registry");
    registry_->SetValue(platform::kAppKey, "CelsiusFlag", std::string("1"));
    expect_error("An error occurred while reading Celsius Flag from registry");

    cooling->UpdateCelsiusFlagInRegistry(0);
    EXPECT_EQ(cooling->GetCelsiusFlagFromRegistry(), 0u);
    EXPECT_EQ(registry_->GetDword(platform::kAppKey, "CelsiusFlag"), 0u);

    // A second, empty registry is needed because the first one already has the key by now.
    auto fresh = platform::MakeMemoryRegistry();
    auto other =
        std::make_unique<Cooling>(host_, FakeBoard::Vornix(), Sensors(FakeBoard::Senvio()), *fresh);
    other->UpdateCelsiusFlagInRegistry(1); // creates the key
    EXPECT_EQ(other->GetCelsiusFlagFromRegistry(), 1u);
}

// A nonzero T-control from the host wins. At 0 the registry decides, where a missing key is an
// error but a missing or unusable value under an existing key is just an empty result.
TEST_F(CoolingTest, CpuMaxTempPrefersTControlThenTheRegistry) {
    auto cooling = Make();
    host_.t_control = 85;
    EXPECT_EQ(cooling->GetCpuMaxTemp(), Number(85));

    host_.t_control = 0;
    try {
        (void)cooling->GetCpuMaxTemp();
        FAIL() << "a missing key gave no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "An error occurred while reading from the registry");
    }
    registry_->CreateKey(platform::kSensorsKey);
    EXPECT_FALSE(cooling->GetCpuMaxTemp());

    struct Case {
        platform::RegValue stored;
        std::optional<double> expected;
    };
    // Text must be a number as a whole: spaces around 90 are accepted, but "90abc" gives nothing,
    // not 90. An integer such as 100 comes back as the fraction 100.0.
    const Case cases[] = {
        {std::uint32_t{100}, 100.0},
        {std::string("85.5"), 85.5},
        {std::string(" 90 "), 90.0},
        {std::string("abc"), std::nullopt},
        {std::string("90abc"), std::nullopt},
        {std::string(""), std::nullopt},
        {std::vector<std::string>{"90"}, std::nullopt},
    };
    for (const Case& c : cases) {
        registry_->SetValue(platform::kSensorsKey, "Default Remote Threshold", c.stored);
        const auto got = cooling->GetCpuMaxTemp();
        // Stops the test on a mismatch, so that the expected value is known to exist before it is
        // dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_TRUE(got->IsFraction());
            EXPECT_EQ(got->AsDouble(), *c.expected);
        }
    }
}

// A count or an identifier that is really a failed call makes no sensors.
TEST_F(CoolingTest, AFailedCountOrIdentificationIsAnError) {
    using Count = std::int32_t (*)(std::int32_t);
    using Identify = std::int32_t (*)(std::int32_t, std::int32_t);
    // Captureless lambdas convert to the table's function pointers. A count of 7 is plausible in
    // itself, so it passes the range check and fails only when index 3 is identified, as the board
    // has three temperatures; -1 and 100000 are refused at the count.
    const struct {
        const char* name;
        Count count;       // null: the fake's own
        Identify identify; // null: the fake's own
        const char* logged;
    } cases[] = {
        {"negative count", [](std::int32_t) { return -1; }, nullptr, "could not count"},
        {"impossible count", [](std::int32_t) { return 100000; }, nullptr, "could not count"},
        // More than the board has: the extra indexes cannot be identified.
        {"status as count", [](std::int32_t) { return 7; }, nullptr, "could not identify"},
        {"negative identifier", nullptr, [](std::int32_t, std::int32_t) { return -1; },
         "could not identify"},
        {"status as identifier", nullptr, [](std::int32_t, std::int32_t) { return 7; },
         "could not identify"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This is a copy of the table, so the replaced functions affect this round only and the
        // rest still answer from the fake.
        components::SenvioApi senvio = FakeBoard::Senvio();
        if (c.count != nullptr) {
            senvio.GetSensorCount = c.count;
        }
        if (c.identify != nullptr) {
            senvio.IdentifySensor = c.identify;
        }
        // The constructor itself must throw: a model with some sensors missing is not an accepted
        // outcome.
        try {
            Cooling cooling(host_, FakeBoard::Vornix(), Sensors(senvio), *registry_);
            ADD_FAILURE() << "constructed with " << cooling.TempList().size() << " temperatures";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.logged), std::string::npos) << error.what();
        }
    }
}

// A refused redetection must not pass silently. The status number goes into the technical text
// only and must not appear in what the user reads.
TEST_F(CoolingTest, ARedetectionTheLibraryRefusesIsAnError) {
    components::SenvioApi senvio = FakeBoard::Senvio();
    senvio.QueueFanRedetect = [] { return std::int32_t{7}; };
    Cooling cooling(host_, FakeBoard::Vornix(), Sensors(senvio), *registry_);
    try {
        cooling.SetFanRedetect();
        ADD_FAILURE() << "no error";
    } catch (const UserError& error) {
        EXPECT_NE(std::string(error.what()).find("status 7"), std::string::npos);
        EXPECT_EQ(error.UserText().find("status"), std::string::npos) << error.UserText();
    }
}

// While set, the controller refuses to report the zones' All Fans On limits.
std::int32_t allOnStatus = 0; // what the controller answers for a zone's All Fans On limit
// The function pointer cannot carry state, so the status to answer is kept in a variable outside
// the function. At 0 the real limit is passed through.
std::int32_t AllOnWhileAllowed(std::int32_t zone, std::int32_t* limit) {
    return allOnStatus != 0 ? allOnStatus : FakeBoard::Vornix().GetAbsoluteLimit(zone, limit);
}

// A processor fan held by hand goes back to the controller when its zone is hot or cannot be
// judged; a zone below its All Fans On limit leaves it alone.
TEST_F(CoolingTest, TheGuardHandsAFanBackWhenItsZoneIsHotOrCannotBeJudged) {
    // The limit itself counts as hot: 69 is left alone and 70 is not. NaN compares false with any
    // limit, so it needs a check of its own, and infinity, which would pass as hot, must be
    // reported as unreadable, so that check has to come before the comparison.
    const struct {
        const char* name;
        double reading; // processor zone, All Fans On 70
        std::int32_t limit_status;
        const char* message; // null: nothing happens
    } cases[] = {
        {"below the limit", 69, 0, nullptr},
        {"at the limit", 70, 0, kGuardProcessorMessage},
        {"no reading", NAN, 0, kGuardProcessorUnreadableMessage},
        {"infinite reading", INFINITY, 0, kGuardProcessorUnreadableMessage},
        {"limit unreadable", 40, 7, kGuardProcessorUnreadableMessage},
        // A board without a limit for the zone cannot judge it either.
        {"no limit on this board", 40, QMON_STATUS_NOT_SUPPORTED, kGuardProcessorUnreadableMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoard::Reset();
        AddStandardSensors();
        components::VornixApi vornix = FakeBoard::Vornix();
        vornix.GetAbsoluteLimit = AllOnWhileAllowed;
        Cooling cooling(host_, vornix, Sensors(FakeBoard::Senvio()), *registry_);
        cooling.SetManualModeCpu(1);
        // Index 0 is the processor zone, the first temperature added. The reading changes only
        // after the model is built and the fan is manual, so the guard has to read it afresh.
        FakeBoard::With(
            [&](FakeBoardState& s) { s.sensors[Sensors::SENSOR_TYPE_TEMP][0].value = c.reading; });
        // Refusals are limited to the guard call: the model was built with readable limits, and
        // the variable must be back at 0 before the next case builds its own.
        allOnStatus = c.limit_status;
        const std::vector<GuardEvent> events = cooling.ThermalGuard();
        allOnStatus = 0;
        if (c.message == nullptr) {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(State().fans[0].manual, 1);
            continue;
        }
        // Stops here when the count is wrong, since the lines below index the first event.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_STREQ(events[0].message, c.message);
        EXPECT_FALSE(events[0].detail.empty());
        EXPECT_EQ(State().fans[0].manual, 0);
        EXPECT_EQ(State().fans[1].manual, 0) << "the system fans were not touched";
        // In the hot and unreadable-reading cases the zone is still as bad as before. The guard
        // stays quiet because the fan is already automatic, so a lasting fault does not repeat its
        // message.
        EXPECT_TRUE(cooling.ThermalGuard().empty()) << "handed back once";
    }
}

TEST_F(CoolingTest, ControllerFactsAndSensorLibraryPassThrough) {
    FakeBoard::With([](FakeBoardState& s) {
        // The version is a float rounded to four decimals on the way out: 2.71828 is returned as
        // 2.7183.
        s.version = 2.71828f;
        s.lock = 1;
        s.chip_type = engine::STRAYN6P;
    });
    auto cooling = Make();
    EXPECT_EQ(cooling->VornixVersion(), 2.7183);
    EXPECT_EQ(cooling->GetStraynLockFlag(), 1);
    EXPECT_EQ(cooling->GetStrayn6Type(), engine::STRAYN6P);

    // Building the model has already filled the log, and the exact list below must hold only the
    // calls made from here on.
    FakeBoard::ClearCalls();
    cooling->SetFanRedetect();
    cooling->SetPollingInterval(250);
    EXPECT_EQ(cooling->GetPollingInterval(), 250);
    EXPECT_THROW(cooling->SetPollingInterval(2.5), Error);
    // The refused 2.5 leaves no second SetPollingInterval in the log, so the type is checked
    // before the library is called.
    EXPECT_THAT(FakeBoard::Calls(), ElementsAre("QueueFanRedetect()", "SetPollingInterval(250)",
                                                "GetPollingInterval()"));
}

TEST_F(CoolingTest, DirtyFromAnyFanOrZoneButNotFromVoltages) {
    auto cooling = Make();
    FakeBoard::With([](FakeBoardState& s) { s.set_threshold_result = 0; });
    // The voltage sensor marks itself dirty, but the model looks only at fans and zones, so a
    // changed threshold alone does not lead to a firmware write.
    cooling->VoltList()[0]->SetThresholdHigh(2);
    EXPECT_TRUE(cooling->VoltList()[0]->IsDirty());
    EXPECT_FALSE(cooling->IsDirty());
    cooling->FindTemp(SENSOR_TEMP_ZONE_2)->SetTempRange(8);
    EXPECT_TRUE(cooling->IsDirty());
}

TEST_F(CoolingTest, SnapshotIsInCelsiusAndCancelRestoresIt) {
    FakeBoard::With([](FakeBoardState& s) {
        // Byte 128 of 255 is 50.2 percent, held in the snapshot as 50. This must be set before the
        // model is built, as the snapshot is taken then.
        s.fans[1] = {1, 128, 0, 0, 1, -1}; // fan 11: manual at byte 128 (50%)
        s.zones[1] = FakeZone{11, 61, 13.33};
    });
    auto cooling = Make();
    const auto& snap = cooling->Snapshot();
    // Keys join the setting's name and the sensor's identifier: 11 is the second fan, 4 is zone 2
    // and 6 is the processor zone. MinOff has no number because it is one value for the whole
    // board.
    EXPECT_EQ(snap.at("MinOff"), Number(1));
    EXPECT_EQ(snap.at("ManualMode11"), Number(1));
    EXPECT_EQ(snap.at("CurrPwm11"), Number(50));
    EXPECT_EQ(snap.at("T-Low4"), Number(11));
    EXPECT_EQ(snap.at("T-AllOn4"), Number(61));
    EXPECT_EQ(snap.at("T-Range4"), Number(13.33));
    EXPECT_EQ(snap.at("T-Low6"), Number(50));

    // Change everything, in Fahrenheit display.
    cooling->SetCelsiusFlag(0);
    Temp* zone = cooling->FindTemp(SENSOR_TEMP_ZONE_2);
    // In Fahrenheit display these two limits are 0 C and 100 C, both far from the 11 and 61 that
    // must come back.
    zone->SetTempLow(32, TEMP_TYPE_ABSOLUTE);
    zone->SetTempAllOn(212, TEMP_TYPE_ABSOLUTE);
    zone->SetTempRange(36);
    cooling->FindFan(SENSOR_VFAN2)->SetCurrentPwmDutyPercent(100);
    cooling->SetManualModeCpu(1);
    cooling->SetMinOff(0);
    // A snapshot taken now would hold 11 degrees as 51 F -> 10 C; the Celsius snapshot is exact.
    cooling->CancelChanges();

    const FakeBoardState state = State();
    EXPECT_EQ(state.zones[1].limit, 11);
    EXPECT_EQ(state.zones[1].all_on, 61);
    EXPECT_EQ(state.zones[1].range, 13.33);
    EXPECT_EQ(state.fans[0].manual, 0);
    EXPECT_EQ(state.fans[1].manual, 1);
    // The snapshot keeps percent, not bytes, so 50 percent is written back as 127 (127.5 cut down)
    // although the board started at 128.
    EXPECT_EQ(state.fans[1].duty, 127); // 50% written back
    EXPECT_EQ(state.fans[2].min_off, 1);
    EXPECT_EQ(state.zones[0].limit, 50);
    // Cancelling restores the board's settings but not the display unit, which stays Fahrenheit;
    // the Celsius values must be written correctly all the same.
    EXPECT_FALSE(cooling->GetCelsiusFlag());
}

// A fan controller answering what a board without zone associations, controller minimum,
// minimum-speed choice, low limits, ranges or settable limits answers: "not supported".
std::int32_t gMinPwmStatus = QMON_STATUS_NOT_SUPPORTED;
// GetAbsoluteLimit is left to the fake, so the All Fans On limits can still be read though not
// set. GetMinPWM answers from a variable, which lets a test change its status after the model has
// copied or stored the table.
components::VornixApi BoardWithoutSettings() {
    components::VornixApi vornix = FakeBoard::Vornix();
    vornix.SetZoneAssociation = [](std::int32_t, std::int32_t) {
        return QMON_STATUS_NOT_SUPPORTED;
    };
    vornix.GetMinPWM = [](std::int32_t, std::uint32_t*) { return gMinPwmStatus; };
    vornix.GetMinOff = [](std::int32_t, std::int32_t*) { return QMON_STATUS_NOT_SUPPORTED; };
    vornix.SetMinOff = [](std::int32_t, std::int32_t) { return QMON_STATUS_NOT_SUPPORTED; };
    vornix.GetTempLimit = [](std::int32_t, std::int32_t*) { return QMON_STATUS_NOT_SUPPORTED; };
    vornix.GetZoneRange = [](std::int32_t, double*) { return QMON_STATUS_NOT_SUPPORTED; };
    vornix.SetAbsoluteLimit = [](std::int32_t, std::int32_t) { return QMON_STATUS_NOT_SUPPORTED; };
    vornix.SetTempLimit = [](std::int32_t, std::int32_t) { return QMON_STATUS_NOT_SUPPORTED; };
    vornix.SetZoneRange = [](std::int32_t, double) { return QMON_STATUS_NOT_SUPPORTED; };
    return vornix;
}

// Settings the board does not have are not there: the cooling model builds, leaves them out
// of its snapshot, and the fans go manual at the duty asked for; cancelling puts the fans back
// without asking for any of them.
TEST_F(CoolingTest, ABoardWithoutSomeSettingsStillTakesItsFansByHand) {
    FakeBoard::With([](FakeBoardState& s) {
        s.fans[0] = {0, 153, 120, 0, 1, -1}; // a minimum the board would not report
    });
    const components::VornixApi vornix = BoardWithoutSettings();
    Cooling cooling(host_, vornix, Sensors(FakeBoard::Senvio()), *registry_);
    // The refused zone association is accepted as a missing feature; the constructor does not fail
    // over it.
    EXPECT_EQ(State().fans[0].association, -1);
    const auto& snap = cooling.Snapshot();
    EXPECT_EQ(snap.count("MinOff"), 0u);
    EXPECT_EQ(snap.count("T-Low6"), 0u);
    EXPECT_EQ(snap.count("T-Range6"), 0u);
    // This limit can be read, so it stays in the snapshot although the board will refuse to set
    // it. Cancelling therefore has to cope with an entry it cannot write back.
    EXPECT_EQ(snap.at("T-AllOn6"), Number(70));
    EXPECT_EQ(snap.at("ManualMode10"), Number(0));
    // A zone's reading is its temperature alone: there is no low limit to draw.
    const TempReading zone = cooling.FindTemp(SENSOR_TEMP_ZONE_2)->GetCurrentValue();
    EXPECT_FALSE(zone.HasLimits());
    EXPECT_FALSE(zone.high.has_value());

    cooling.SetManualModeCpu(1);
    cooling.SetManualModeSystem(1);
    Fan* processor = cooling.FindFan(SENSOR_VFAN1);
    // 20 percent is 20 * 255 / 100 = 51. With no minimum reported there is nothing to hold the
    // duty up to, so 51 is written as it stands.
    processor->SetCurrentPwmDutyPercent(20); // byte 51, below the 120 nobody reported
    cooling.FindFan(SENSOR_VFAN2)->SetCurrentPwmDutyPercent(100);
    FakeBoardState state = State();
    EXPECT_EQ(state.fans[0].manual, 1);
    EXPECT_EQ(state.fans[0].duty, 51);
    EXPECT_EQ(state.fans[1].manual, 1);
    EXPECT_EQ(state.fans[1].duty, 255);
    // The guard still works on this board because it needs only the reading and the All Fans On
    // limit: the processor zone is at 48, below 70.
    EXPECT_TRUE(cooling.ThermalGuard().empty()) << "every zone is below its limit";
    // Building the model leaves the missing setting out, but asking for it directly is an error,
    // not a guessed true or false.
    EXPECT_THROW(cooling.GetMinOff(), UserError);

    // Any other failure to report the minimum is still an error, and nothing is written.
    gMinPwmStatus = 7;
    EXPECT_THROW(processor->SetCurrentPwmDutyPercent(90), UserError);
    // The variable outlives the test and also affects the cancel below, so it goes back to "not
    // supported" at once.
    gMinPwmStatus = QMON_STATUS_NOT_SUPPORTED;
    EXPECT_EQ(State().fans[0].duty, 51);

    // The limits cannot be set on this board: cancelling must not try to.
    EXPECT_NO_THROW(cooling.CancelChanges());
    state = State();
    EXPECT_EQ(state.fans[0].manual, 0);
    EXPECT_EQ(state.fans[1].manual, 0);
}

// An offset is a difference in degrees, so it converts without the 32: -9 F is -9 * 5 / 9 = -5 C.
// Treated as an absolute temperature it would end up near -23 C.
TEST_F(CoolingTest, SnapshotUsesTheOffsetKindForTheProcessorZone) {
    FakeBoard::With([](FakeBoardState& s) { s.zones[0] = FakeZone{-20, -5, 5}; });
    // Must be set before the model is built, since the snapshot taken then already depends on the
    // kind of the processor limits.
    host_.cpu_temp_is_offset = true;
    auto cooling = Make();
    EXPECT_EQ(cooling->Snapshot().at("T-Low6"), Number(-20));
    cooling->SetCelsiusFlag(0);
    cooling->FindTemp(SENSOR_TEMP_CPU)->SetTempLow(-9, TEMP_TYPE_OFFSET);
    EXPECT_EQ(State().zones[0].limit, -5);
    cooling->CancelChanges();
    EXPECT_EQ(State().zones[0].limit, -20);
    EXPECT_EQ(State().zones[0].all_on, -5);
}

// The five buffers of the firmware write.
TEST_F(CoolingTest, SaveWritesTheSettingsSequenceOnlyWhenDirty) {
    // The zero byte in the middle would cut the data short if it were handled as text; all five
    // bytes have to arrive.
    FakeBoard::With([](FakeBoardState& s) { s.bmi_sequence = {0xB1, 0x00, 0x7F, 0xFF, 0x42}; });
    auto cooling = Make();
    cooling->SaveAndReboot();
    EXPECT_TRUE(host_.writes.empty());
    // A model without changes does not even ask the controller for its sequence.
    EXPECT_THAT(CallsStartingWith("GetBmi"), IsEmpty());

    cooling->SetMinOff(1);
    cooling->SaveAndReboot();
    ASSERT_EQ(host_.writes.size(), 1u);
    const FakeHost::VariableWrite& w = host_.writes[0];
    const std::u16string name = u"BmiUserSequence";
    // The name has 15 characters and is passed with its terminating zero, which makes 16.
    ASSERT_EQ(w.name.size(), 16u);
    EXPECT_TRUE(std::equal(name.begin(), name.end(), w.name.begin()));
    EXPECT_EQ(w.name.back(), 0);
    EXPECT_THAT(w.guid, ElementsAre(0x89, 0xED, 0x88, 0x83, 0x4E, 0x44, 0xF7, 0x46, 0xAB, 0xA0,
                                    0xD8, 0x4E, 0x3B, 0x6A, 0xEF, 0xCB));
    EXPECT_EQ(w.attributes, 7u);
    EXPECT_EQ(w.size, 5u);
    EXPECT_THAT(w.data, ElementsAre(0xB1, 0x00, 0x7F, 0xFF, 0x42));
}

// A refused firmware write must surface as an error. The setter comes first because a model that
// is not dirty would skip the write and the test would prove nothing.
TEST_F(CoolingTest, FailedSaveRaisesTheFirmwareError) {
    auto cooling = Make();
    cooling->SetManualModeAll(0);
    FakeBoard::With([](FakeBoardState& s) { s.bmi_sequence = {0xB1, 0x00, 0x7F}; });
    host_.set_variable_status = 5;
    try {
        cooling->SaveAndReboot();
        FAIL() << "a failed write went unnoticed";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), "INTERNAL_ERROR");
        EXPECT_EQ(e.Text(), "Not able to set Larkmoor BMI Data information to the Torvel DLL");
    }
    // A size the controller cannot mean never reaches the variable store: a write of 0 bytes
    // would delete the variable.
    host_.set_variable_status = 0;
    // Covers a negative size, zero and one byte over the maximum. Each round throws again, which
    // also shows that a failed save leaves the model dirty; otherwise the next call would return
    // quietly.
    for (const std::int32_t size : {-1, 0, kMaxSettingsSequenceSize + 1}) {
        FakeBoard::With([size](FakeBoardState& s) { s.reported_bmi_size = size; });
        // Removes writes recorded earlier, so that an empty list proves this round sent nothing.
        host_.writes.clear();
        EXPECT_THROW(cooling->SaveAndReboot(), Error) << size;
        EXPECT_TRUE(host_.writes.empty()) << size;
    }
}

// Needs no board, as loading stops before a model exists. Neither component library can be found
// in the missing directory, so the message naming Vornix shows that this one is tried first.
TEST(CoolingLoadTest, MissingControllerLibraryFailsFirst) {
    auto registry = platform::MakeMemoryRegistry();
    registry->CreateKey(platform::kAppKey);
    registry->SetValue(platform::kAppKey, "InstallDir", std::string("/nonexistent/qmon"));
    FakeHost host;
    try {
        (void)Cooling::Load(host, components::DllLoader(*registry), *registry);
        FAIL() << "loading from an empty directory succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), error_kind::kDllLoad);
        EXPECT_EQ(e.Text(), "Vornix Module not loaded");
    }
}

} // namespace
} // namespace qmon::cooling
