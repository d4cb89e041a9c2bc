// The cooling model on a virtual board: the engine built over the board's component
// libraries with the cooling builder, every check made against the board's own controller
// state and firmware variables.

#include "board_fixture.h"
#include "platform/error.h"

#include <gtest/gtest.h>

namespace qmon::cooling {
namespace {

using boardtest::BoardCoolingTest;

// Writes go through the cooling model and are checked in the controller's own state, which holds
// Celsius and duty bytes whatever unit is displayed. The blocks share one zone and build on each
// other, so their order matters.
TEST_F(BoardCoolingTest, ConversionsAndLimitsReachTheController) {
    Start("KR77220W");
    Temp& zone = *cooling().FindTemp(SENSOR_TEMP_ZONE_2); // controller zone 1
    Fan& cpu_fan = *cooling().FindFan(SENSOR_VFAN1);      // controller output 0

    // Limits in Fahrenheit display.
    zone.SetTempLow(10, TEMP_TYPE_ABSOLUTE);
    zone.SetTempLow(-11, TEMP_TYPE_ABSOLUTE);
    cooling().SetCelsiusFlag(0);
    // -11 C is 12.2 F, shown as 12.
    EXPECT_EQ(zone.GetTempLow(TEMP_TYPE_ABSOLUTE), Number(12));
    zone.SetTempLow(50, TEMP_TYPE_ABSOLUTE);
    EXPECT_EQ(Zone(1).low, 10);
    zone.SetTempLow(0, TEMP_TYPE_ABSOLUTE);
    // 0 F is -17.8 C and is stored rounded, not cut, as -18.
    EXPECT_EQ(Zone(1).low, -18);

    // Duty bytes.
    cooling().SetManualModeCpu(1);
    struct DutyCase {
        Number percent;
        std::uint8_t byte;
        int reads;
    };
    // The processor fan never goes below the controller's minimum duty.
    const auto minimum = static_cast<std::uint8_t>(Output(0).minPwm);
    // With a minimum of zero, the -5 row below could not tell a clamp to the minimum from a clamp
    // to zero.
    ASSERT_GT(minimum, 0);
    // Both directions cut the fraction, so 50 percent does not read back as 50: 127.5 is stored as
    // 127, and 127 * 100 / 255 gives 49.
    for (const DutyCase& c :
         {DutyCase{50, 127, 49}, DutyCase{-5, minimum, static_cast<int>(minimum * 100 / 255)},
          DutyCase{130, 255, 100}}) {
        cpu_fan.SetCurrentPwmDutyPercent(c.percent);
        EXPECT_EQ(Output(0).manualDuty, c.byte) << c.percent.ToString();
        EXPECT_EQ(cpu_fan.GetCurrentPwmDutyPercent(), c.reads) << c.percent.ToString();
    }

    // Ranges.
    struct RangeCase {
        bool celsius;
        Number value;
        double held;
    };
    // Whole and floating numbers are treated differently: 13 is held as 13.33, but after 13.0 the
    // controller has 2.5, which is also what the row before left. In Fahrenheit a range is a span,
    // so 18 becomes 18 * 5 / 9 = 10 with no offset of 32.
    const RangeCase ranges[] = {
        {true, 8, 8},   {true, 2, 2.5},    {true, 13.0, 2.5}, {true, 13.33, 13.33},
        {true, 5.0, 5}, {true, 13, 13.33}, {false, 18, 10},
    };
    for (const RangeCase& c : ranges) {
        cooling().SetCelsiusFlag(c.celsius ? 1 : 0);
        zone.SetTempRange(c.value);
        EXPECT_EQ(Zone(1).range, c.held) << c.value.ToString() << (c.celsius ? " C" : " F");
    }
    EXPECT_EQ(zone.GetTempRange(), Number(18.0));

    // Stepping the high limit, in Celsius.
    cooling().SetCelsiusFlag(1);
    zone.SetTempLow(50, TEMP_TYPE_ABSOLUTE);
    // The floating 2.0 is held as 2, where the integer 2 above became 2.5.
    zone.SetTempRange(2.0);
    ASSERT_EQ(Zone(1).range, 2);
    // The high limit is the low one plus the range, 50 + 2 = 52, and the range does not shrink
    // below 2 here.
    EXPECT_EQ(zone.DecrementTempHigh(TEMP_TYPE_ABSOLUTE), Number(52.0));
    EXPECT_EQ(Zone(1).range, 2);
    // The step goes from 2 to 3.33 and passes over 2.5, so the new high limit is 53.33.
    const auto high = zone.IncrementTempHigh(60, TEMP_TYPE_ABSOLUTE);
    EXPECT_EQ(Zone(1).range, 3.33);
    ASSERT_TRUE(high);
    EXPECT_DOUBLE_EQ(high->AsDouble(), 53.33);
    zone.SetTempRange(80);
    // At a range of 80 the increment changes nothing and returns 50 + 80 = 130, although 200 was
    // passed.
    EXPECT_EQ(zone.IncrementTempHigh(200, TEMP_TYPE_ABSOLUTE), Number(130.0));
    EXPECT_EQ(Zone(1).range, 80);
    EXPECT_TRUE(cooling().IsDirty());
}

TEST_F(BoardCoolingTest, LockMasksOfTheBoardFamilies) {
    struct Case {
        const char* profile;
        bool zone3_locked;
    };
    // The family number alone does not decide the lock: 752 is locked as ATX but not as BTX, while
    // 772 is locked as both.
    const Case cases[] = {
        {"DQ74210C", true},  // 742 ATX
        {"DP75230A", true},  // 752 ATX
        {"DB75220B", false}, // 752 BTX
        {"KR77220W", true},  // 772 ATX
        {"KS77240B", true},  // 772 BTX
        {"DP71210A", false}, // 712
    };
    for (const Case& c : cases) {
        // Both associations are planted before the engine is built. Output 0 must have lost its 3
        // afterwards, which shows that construction rewrote it, while output 1 must still have its
        // 2.
        Start(c.profile, [](board::BoardState& s) {
            s.fans[0].association = 3;
            s.fans[1].association = 2;
        });
        EXPECT_EQ(cooling().FindTemp(SENSOR_TEMP_ZONE_3)->Locked.load(), c.zone3_locked)
            << c.profile;
        // A locked zone gives a reading without limits, so the two checks must agree in opposite
        // senses.
        EXPECT_EQ(cooling().FindTemp(SENSOR_TEMP_ZONE_3)->GetCurrentValue().HasLimits(),
                  !c.zone3_locked)
            << c.profile;
        EXPECT_FALSE(cooling().FindTemp(SENSOR_TEMP_ZONE_2)->Locked.load()) << c.profile;
        // The processor fan follows the processor zone; the others keep their association.
        EXPECT_EQ(Output(0).association, VORNIX_ZONE_ASSOCIATION_CPU) << c.profile;
        EXPECT_EQ(Output(1).association, 2) << c.profile;
    }
}

TEST_F(BoardCoolingTest, SharedOutputAndMinOff) {
    Start("KR77220W");
    cooling().FindFan(SENSOR_VFAN3)->SetManualMode(1);
    EXPECT_EQ(Output(2).manual, 1);
    // Switching VFAN3 alone is enough to change the system-fan mode; the processor fan's mode
    // stays 0.
    EXPECT_EQ(cooling().GetSystemFanMode(), 2);
    EXPECT_EQ(cooling().GetCpuFanMode(), 0);

    // Turning the setting off reaches outputs 1 and 2 only. Output 0 still reads 1, and GetMinOff
    // reports false all the same.
    cooling().SetMinOff(0);
    EXPECT_EQ(Output(0).minOff, 1);
    EXPECT_EQ(Output(1).minOff, 0);
    EXPECT_EQ(Output(2).minOff, 0);
    EXPECT_FALSE(cooling().GetMinOff());

    // The mode is mirrored into the system-fan setup question.
    EXPECT_EQ(engine_->CMOS().Question(engine::System_Fan_Control_UQI).QuestionGUIValue.load(), 1u);
}

TEST_F(BoardCoolingTest, SaveWritesTheSequenceIntoTheVariableStore) {
    Start("KR77220W");
    // Taken before the first save, which has no changes to write: the variable must stay absent if
    // it was absent, or keep its bytes.
    const auto before = BmiVariable();
    cooling().SaveAndReboot();
    const auto after_clean = BmiVariable();
    EXPECT_EQ(after_clean.has_value(), before.has_value());
    if (before && after_clean) {
        EXPECT_EQ(after_clean->data, before->data);
    }

    cooling().SetManualModeCpu(1);
    cooling().FindFan(SENSOR_VFAN1)->SetCurrentPwmDutyPercent(75);
    // Without this the second save would be as idle as the first and prove nothing about writing.
    ASSERT_TRUE(cooling().IsDirty());
    EXPECT_EQ(engine_->AllowSave(), 1);
    cooling().SaveAndReboot();
    const auto written = BmiVariable();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->attributes, 7u);
    EXPECT_EQ(written->data.size(), 64u);
}

TEST_F(BoardCoolingTest, FailedFirmwareWriteRaisesTheSaveError) {
    Start("KR77220W");
    // A setting is changed first because a save without changes leaves the variable alone and
    // might never reach the fault. The fault itself is injected after Start, so the engine is
    // built without it.
    cooling().SetMinOff(1);
    InjectFault("SetVariable = 5");
    try {
        cooling().SaveAndReboot();
        FAIL() << "a failed firmware write went unnoticed";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), "INTERNAL_ERROR");
        EXPECT_EQ(e.Text(), "Not able to set Larkmoor BMI Data information to the Torvel DLL");
    }
}

TEST_F(BoardCoolingTest, MonitorChipDecidesTheProcessorTemperatureKind) {
    struct Case {
        const char* profile;
        int strayn;
        int offset;
        std::int32_t t_control;
    };
    // KS77240B and DB75220B carry the same STRAYN6P, yet only the first reads as an offset, so the
    // chip is not the sole condition.
    const Case cases[] = {
        {"KS77240B", engine::STRAYN6P, 1, 90}, // STRAYN6P with a quad-core processor
        {"DP75230A", engine::STRAYN6E, 0, 66}, // STRAYN6E with a quad-core processor
        {"KR77220W", engine::STRAYN6E, 0, 85},
        {"DB75220B", engine::STRAYN6P, 0, 85},
    };
    for (const Case& c : cases) {
        Start(c.profile);
        EXPECT_EQ(engine_->StraynType(), c.strayn) << c.profile;
        EXPECT_EQ(engine_->CpuTempIsOffset(), c.offset) << c.profile;
        EXPECT_EQ(engine_->platform().tControl, c.t_control) << c.profile;
        // The board's tControl doubles as the processor's maximum temperature, 66 for DP75230A.
        EXPECT_EQ(cooling().GetCpuMaxTemp(), Number(c.t_control)) << c.profile;
    }
}

TEST_F(BoardCoolingTest, OffsetProcessorZoneReadsBelowTControl) {
    Start("KS77240B");
    Temp& cpu = *cooling().FindTemp(SENSOR_TEMP_CPU);
    const TempReading reading = cpu.GetCpuOffsetCurrentValue();
    ASSERT_TRUE(reading.HasLimits());
    // An offset counts from TControl, so zero or less means at or below it.
    EXPECT_LE(reading.value.AsDouble(), 0);
    EXPECT_TRUE(reading.value.IsInteger());
    cpu.SetTempLow(-20, TEMP_TYPE_OFFSET);
    EXPECT_EQ(Zone(0).low, -20);
    cooling().SetCelsiusFlag(0);
    // Offsets are differences and convert without the 32: -20 C is -36 F, and -9 F below is stored
    // as -5 C.
    EXPECT_EQ(cpu.GetTempLow(TEMP_TYPE_OFFSET), Number(-36));
    cpu.SetCpuTempOffsetAllOnButton(-9);
    EXPECT_EQ(Zone(0).allOn, -5);
}

TEST_F(BoardCoolingTest, MissingControllerLibraryEndsConstruction) {
    // The board is created directly because Start would go on to build the engine itself, outside
    // the try block below.
    board::CreateBoard(dir_, "KR77220W", true);
    InjectFault("load.Vornix = fail");
    try {
        // The engine is a local so that its constructor throws inside the try block. The version
        // is spelled out since Start, which reads it from the profile, is not used.
        engine::QMONEngine engine(Environment("KR77220W.73K.0123.2006.0815.1200"));
        FAIL() << "the engine was built without the fan controller";
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "Vornix Module not loaded");
    }
}

} // namespace
} // namespace qmon::cooling
