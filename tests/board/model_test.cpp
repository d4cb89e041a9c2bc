// The board's physics and persistence with the simulated clock frozen and stepped.

#include "board_fixture.h"

#include "board/core/bmi_sequence.h"
#include "board/core/firmware_ids.h"
#include "board/core/questions.h"
#include "platform/error.h"

#include <array>
#include <atomic>
#include <cmath>
#include <thread>

namespace qmon::board::test {
namespace {

// Drives the board's thermal model, fan control and clock through the loaded components, with
// simulated time that moves only when a test steps it. The fixture freezes the clock at a known
// time and processor load, loads the libraries, and finds sensors by id because their index is
// only a position. Tests set limits or duties, run the board for some minutes and then compare
// temperatures, speeds or stored state. What the components set is kept with the board and not in
// the libraries, so tests can unload them, power on again or open a Session on the same directory
// to see what lasted.
class ModelTest : public BoardTest {
protected:
    // The base class prepares the board first. The arguments of FreezeClock are the simulated time
    // in seconds and the processor load, here 0.6.
    void SetUp() override {
        BoardTest::SetUp();
        FreezeClock(5000.0, 0.6);
        c_ = std::make_unique<LoadedComponents>(LoadComponents());
    }

    // Group 0 holds the temperatures and group 4 the fans. A missing id is recorded as a failure,
    // but index 0 is still returned, so the test continues with the wrong sensor and later
    // messages may mislead.
    int32_t TempIndex(int32_t id) const {
        for (int32_t i = 0; i < c_->senvio.GetSensorCount(0); ++i) {
            if (c_->senvio.IdentifySensor(0, i) == id) {
                return i;
            }
        }
        ADD_FAILURE() << "no sensor " << id;
        return 0;
    }
    int32_t FanIndex(int32_t id) const {
        for (int32_t i = 0; i < c_->senvio.GetSensorCount(4); ++i) {
            if (c_->senvio.IdentifySensor(4, i) == id) {
                return i;
            }
        }
        ADD_FAILURE() << "no fan " << id;
        return 0;
    }
    double Temperature(int32_t id) const {
        return c_->senvio.GetSensorCurrentValue(0, TempIndex(id));
    }
    // Runs the board for `seconds`, reading as the program's gauges would every 30 s.
    void Run(double seconds) {
        // Time moves in whole steps of 30 s, so a length that is not a multiple is rounded up: 100
        // would run 120 s. The reading is discarded; the call is there so that the board is looked
        // at after each step.
        for (double t = 0; t < seconds; t += 30) {
            AdvanceClock(30);
            (void)c_->senvio.GetSensorCurrentValue(0, 0);
        }
    }

    // Held by pointer so that a test can unload the libraries with reset() and load them again.
    std::unique_ptr<LoadedComponents> c_;
};

TEST_F(ModelTest, RaisingAFansDutyLowersItsZoneOverMinutes) {
    const components::VornixApi& v = c_->vornix;
    ASSERT_EQ(v.SetManualMode(1, 1), 0); // output 1: the zone A fan
    // 51 of 255 is a fifth of full duty. The later full-speed phase is also 900 s long, 120 plus
    // 780, so both zone temperatures are taken after equal times.
    ASSERT_EQ(v.SetCurrentPwmDuty(1, 51), 0);
    Run(900);
    const double slow_zone = Temperature(4);
    const double slow_rpm = c_->senvio.GetSensorCurrentValue(4, FanIndex(11));
    ASSERT_EQ(v.SetCurrentPwmDuty(1, 255), 0);
    Run(120);
    const double after_two_minutes = Temperature(4);
    Run(780);
    const double fast_zone = Temperature(4);
    // The duty grows fivefold, but only more than three times the speed is required, which leaves
    // room for a fan that does not follow its duty in proportion.
    EXPECT_GT(c_->senvio.GetSensorCurrentValue(4, FanIndex(11)), slow_rpm * 3);
    EXPECT_LT(after_two_minutes, slow_zone - 0.5) << "cooling starts within minutes";
    EXPECT_LT(fast_zone, after_two_minutes) << "and goes on with inertia";
    EXPECT_LT(fast_zone, slow_zone - 4.0);
    // The processor sits on zone A's air and follows it down.
    EXPECT_GT(Temperature(6), fast_zone);
}

TEST_F(ModelTest, ProcessorLoadAndClockHeatTheProcessor) {
    // Each phase starts later than the one before has ended: this one runs from 8000 to 8600 and
    // the next begins at 9000, so simulated time does not go backwards.
    FreezeClock(8000.0, 0.05);
    Run(600);
    const double idle = Temperature(6);
    FreezeClock(9000.0, 1.0);
    Run(600);
    EXPECT_GT(Temperature(6), idle + 8.0);
}

TEST_F(ModelTest, AllOnLimitBelowTheTemperatureForcesFullDuty) {
    const components::VornixApi& v = c_->vornix;
    // Limits of 100 and 120 lie far above the temperatures expected here, so the outputs begin at
    // their minimum and the later jump to 255 can only come from the lowered limit.
    for (int32_t zone = 0; zone < 3; ++zone) {
        ASSERT_EQ(v.SetTempLimit(zone, 100), 0);
        ASSERT_EQ(v.SetAbsoluteLimit(zone, 120), 0);
    }
    Run(120);
    std::uint8_t duty = 0;
    ASSERT_EQ(v.GetCurrentPwmDuty(1, &duty), 0);
    EXPECT_LT(duty, 255) << "below the low limit the fan runs at its minimum";
    // Rounding down before taking 3 off puts the limit at least 3 degrees under the reading: 43.7
    // gives 40. Only zone 2 is changed, yet all three outputs must go to full duty.
    const int32_t below = static_cast<int32_t>(std::floor(Temperature(5))) - 3;
    ASSERT_EQ(v.SetAbsoluteLimit(2, below), 0);
    Run(30);
    for (int32_t fan = 0; fan < 3; ++fan) {
        ASSERT_EQ(v.GetCurrentPwmDuty(fan, &duty), 0);
        EXPECT_EQ(duty, 255) << "fan " << fan;
    }
}

TEST_F(ModelTest, AutomaticDutyFollowsTheZoneBetweenLowAndHighAndHonoursMinOff) {
    const components::VornixApi& v = c_->vornix;
    Run(600);
    // Sensor 5 measures zone 2, the zone that output 2 is told to follow in the next line.
    const int32_t t = static_cast<int32_t>(std::lround(Temperature(5)));
    ASSERT_EQ(v.SetZoneAssociation(2, 2), 0);
    // With smoothing at 0 the duty can reach its new value within the single 30 s step used below.
    ASSERT_EQ(v.SetSmoothing(2, 0), 0);
    ASSERT_EQ(v.SetMinPWM(2, 60), 0);
    ASSERT_EQ(v.SetZoneRange(2, 20), 0);
    ASSERT_EQ(v.SetAbsoluteLimit(2, 110), 0);
    ASSERT_EQ(v.SetTempLimit(2, t - 10), 0); // halfway up the range
    Run(30);
    std::uint8_t duty = 0;
    ASSERT_EQ(v.GetCurrentPwmDuty(2, &duty), 0);
    // The low limit is t - 10 and the range 20, so the reading sits halfway, and a straight line
    // from 60 to 255 gives about 157. The bounds of 100 and 215 allow the zone to drift by nearly
    // 6 degrees either way.
    EXPECT_GT(duty, 60 + 40);
    EXPECT_LT(duty, 255 - 40);
    ASSERT_EQ(v.SetTempLimit(2, t + 20), 0); // below the low limit
    // This flag decides what happens below the low limit: 1 keeps the output at its minimum duty
    // of 60, and 0 lets it drop to nothing.
    ASSERT_EQ(v.SetMinOff(2, 1), 0);
    Run(30);
    ASSERT_EQ(v.GetCurrentPwmDuty(2, &duty), 0);
    EXPECT_EQ(duty, 60);
    ASSERT_EQ(v.SetMinOff(2, 0), 0);
    Run(60);
    ASSERT_EQ(v.GetCurrentPwmDuty(2, &duty), 0);
    EXPECT_EQ(duty, 0);
    EXPECT_EQ(c_->senvio.GetSensorCurrentValue(4, FanIndex(15)), 0.0) << "the fan stops";
    ASSERT_EQ(v.SetZoneAssociation(2, 3), 0); // always on
    Run(30);
    ASSERT_EQ(v.GetCurrentPwmDuty(2, &duty), 0);
    EXPECT_EQ(duty, 255);
}

// Each output follows the zone the board wires it to from power-on, whatever it was set to
// before; a saved sequence then has the last word.
TEST_F(ModelTest, PowerOnWiresEachOutputToItsZone) {
    const struct {
        const char* profile;
        std::array<std::int32_t, 3> zones;
    } boards[] = {{"KR77220W", {0, 1, 1}}, {"DB75220B", {0, 2, 1}}};
    for (const auto& b : boards) {
        SCOPED_TRACE(b.profile);
        // The libraries are unloaded before the board is replaced, so nothing loaded for the old
        // board is used with the new one.
        c_.reset();
        CreateWith(b.profile);
        c_ = std::make_unique<LoadedComponents>(LoadComponents());
        for (std::size_t o = 0; o < 3; ++o) {
            EXPECT_EQ(Session(dir_).state().fans[o].association, b.zones[o]) << o;
            // Association 3 is none of the wired zones 0 to 2, so finding the right zone after the
            // power-on proves that it was set again and not merely left alone.
            ASSERT_EQ(c_->vornix.SetZoneAssociation(static_cast<std::int32_t>(o), 3), 0);
        }
        PowerOn();
        for (std::size_t o = 0; o < 3; ++o) {
            EXPECT_EQ(Session(dir_).state().fans[o].association, b.zones[o]) << o;
        }
    }
}

TEST_F(ModelTest, StateSurvivesUnloadingAndReloadingTheLibraries) {
    {
        // This reference points into the loaded components and must not be used after they are
        // reset, hence the inner scope and the new reference further down.
        const components::VornixApi& v = c_->vornix;
        ASSERT_EQ(v.SetManualMode(0, 1), 0);
        ASSERT_EQ(v.SetCurrentPwmDuty(0, 200), 0);
        ASSERT_EQ(v.SetTempLimit(1, 47), 0);
        ASSERT_EQ(v.SetZoneRange(1, 26.67), 0);
        ASSERT_EQ(v.SetAbsoluteLimit(1, 71), 0);
        ASSERT_EQ(v.SetMinPWM(2, 33), 0);
        ASSERT_EQ(v.SetSmoothing(2, 4.5), 0);
        ASSERT_EQ(v.SetZoneAssociation(2, 1), 0);
        ASSERT_EQ(c_->senvio.SetPollingInterval(1500), 0);
    }
    c_.reset(); // unloads every library
    c_ = std::make_unique<LoadedComponents>(LoadComponents());
    const components::VornixApi& v = c_->vornix;
    int32_t flag = 0, limit = 0;
    std::uint8_t duty = 0;
    std::uint32_t min_pwm = 0;
    double range = 0, smoothing = 0;
    EXPECT_EQ(v.GetManualMode(0, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(v.GetCurrentPwmDuty(0, &duty), 0);
    EXPECT_EQ(duty, 200);
    EXPECT_EQ(v.GetTempLimit(1, &limit), 0);
    EXPECT_EQ(limit, 47);
    EXPECT_EQ(v.GetZoneRange(1, &range), 0);
    // The range has no exact binary form, so this checks that storing it keeps practically full
    // precision. The smoothing value 4.5 is exact and can be compared with plain equality.
    EXPECT_DOUBLE_EQ(range, 26.67);
    EXPECT_EQ(v.GetAbsoluteLimit(1, &limit), 0);
    EXPECT_EQ(limit, 71);
    EXPECT_EQ(v.GetMinPWM(2, &min_pwm), 0);
    EXPECT_EQ(min_pwm, 33u);
    EXPECT_EQ(v.GetSmoothing(2, &smoothing), 0);
    EXPECT_EQ(smoothing, 4.5);
    EXPECT_EQ(c_->senvio.GetPollingInterval(), 1500);
}

TEST_F(ModelTest, SavedFanSequenceIsLoadedAtPowerOn) {
    const components::VornixApi& v = c_->vornix;
    ASSERT_EQ(v.SetManualMode(2, 1), 0);
    ASSERT_EQ(v.SetCurrentPwmDuty(2, 99), 0);
    ASSERT_EQ(v.SetTempLimit(2, 52), 0);
    int32_t size = 0;
    ASSERT_EQ(v.GetBmiBufferSize(&size), 0);
    // The call that fills this buffer takes no length, so the size must be asked for first.
    std::vector<std::uint8_t> sequence(static_cast<std::size_t>(size), 0);
    ASSERT_EQ(v.GetStrayn6BmiSequence(sequence.data()), 0);
    const std::u16string name = VariableName("BmiUserSequence");
    ASSERT_EQ(c_->quilm.SetVariable(reinterpret_cast<const uint16_t*>(name.data()), kBmiGuid.data(),
                                    7, static_cast<uint32_t>(sequence.size()), sequence.data()),
              0);
    // Settings drift after the save, as when the program exits without another save.
    ASSERT_EQ(v.SetManualMode(2, 0), 0);
    // Moves the live settings away from the saved ones. Finding 52 and not 60 after the power-on
    // then shows that the sequence was loaded, and not that the old state simply survived.
    ASSERT_EQ(v.SetTempLimit(2, 60), 0);
    PowerOn();
    int32_t flag = 0, limit = 0;
    std::uint8_t duty = 0;
    EXPECT_EQ(v.GetManualMode(2, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(v.GetCurrentPwmDuty(2, &duty), 0);
    EXPECT_EQ(duty, 99);
    EXPECT_EQ(v.GetTempLimit(2, &limit), 0);
    EXPECT_EQ(limit, 52);
}

TEST_F(ModelTest, BrokenFanSequenceIsRejectedWhole) {
    BoardState state = InitialState(Session(dir_).profile());
    std::vector<std::uint8_t> sequence = EncodeBmiSequence(state);
    sequence[8] = 1; // manual on output 0, checksum now wrong
    const BoardState before = state;
    // The checksum has to be verified before anything is copied into the state. Otherwise the
    // changed byte would already have switched output 0 to manual when the exception is thrown.
    EXPECT_THROW(ApplyBmiSequence(sequence, state), Error);
    EXPECT_EQ(state.fans[0].manual, before.fans[0].manual);
    // Three bytes can't hold a sequence, and the length must be refused before any field is read.
    EXPECT_THROW(ApplyBmiSequence({1, 2, 3}, state), Error);
}

TEST_F(ModelTest, BurnInChoicesProgramTheClockAtPowerOn) {
    for (const std::string profile : {"KR77220W", "DQ74210C"}) {
        SCOPED_TRACE(profile);
        CreateWith(profile);
        std::vector<std::uint8_t> setup;
        std::vector<QuestionDef> questions;
        {
            Session s(dir_);
            questions = s.questions();
            setup = s.variables().Read(kSetupName, kSetupGuid)->data;
        }
        // The two boards take the choice in different forms: this one as a frequency in MHz, the
        // other as a percentage on top of its base.
        const bool mhz = profile == "KR77220W";
        auto set = [&](std::uint16_t id, std::uint32_t value) {
            // FindQuestion's result is used without a check, so an id set here must exist on the
            // board being tested. Only the local copy changes; the block is written back as a
            // whole below.
            WriteQuestionValue(setup, *FindQuestion(questions, id), value);
        };
        set(uqi::Do_you_wish_to_continue_BurnIn, 1);
        set(uqi::PCI_Express_Burn_in_Mode, 2);
        if (mhz) {
            set(uqi::FSB_Frequency_MHz, 280);
        } else {
            set(uqi::Host_Burn_in_Mode_Type, 0);
            set(uqi::Host_Burn_in_Mode_Percentage, 5);
        }
        {
            Session s(dir_);
            s.variables().Write(kSetupName, kSetupGuid, Variable{7, setup});
        }
        // The choices are only stored until now. The power-on is what programs the clock from
        // them.
        PowerOn();
        LoadedComponents c = LoadComponents();
        int32_t mode = 0;
        double fsb = 0, pcie = 0, pci = 0, base[3] = {};
        ASSERT_EQ(c.clock.GetClockMode(&mode), 0);
        EXPECT_EQ(mode, 3);
        ASSERT_EQ(c.clock.GetCurrentFreq(&fsb, &pcie, &pci), 0);
        ASSERT_EQ(c.clock.GetBaseFreq(&base[0], &base[1], &base[2]), 0);
        // 280 is taken as it stands, while 5 percent is added to the base: a base of 200 would
        // give 210.
        EXPECT_NEAR(fsb, mhz ? 280.0 : base[0] * 1.05, 0.01);
        EXPECT_NEAR(pcie, 102.0, 0.01);
        // In free mode the clock takes frequencies at once, and remembers it in the resume bit.
        EXPECT_EQ(c.clock.SetRealTimeFreq(base[0], base[1], base[2]), 0);
        ASSERT_EQ(c.clock.GetCurrentFreq(&fsb, &pcie, &pci), 0);
        EXPECT_EQ(fsb, base[0]);
        EXPECT_EQ(Session(dir_).state().clock.resumeBit, 1);
        EXPECT_EQ(c.clock.ClearResumeModeBit(), 0);
        EXPECT_EQ(Session(dir_).state().clock.resumeBit, 0);
        // Free mode still has limits: twice the base frequency is refused with an error status.
        EXPECT_NE(c.clock.SetRealTimeFreq(base[0] * 2, base[1], base[2]), 0);
    }
}

TEST_F(ModelTest, OffsetProcessorTemperatureStaysAtOrBelowZero) {
    CreateWith("KS77240B");
    // Set again after CreateWith because the board is a new one. Full load is the case most likely
    // to push the processor reading above zero.
    FreezeClock(100.0, 1.0);
    LoadedComponents c = LoadComponents();
    for (int i = 0; i < 20; ++i) {
        AdvanceClock(60);
        // Searches by id here because the fixture's lookup uses its own components, not the ones
        // loaded for this board.
        for (int32_t s = 0; s < c.senvio.GetSensorCount(0); ++s) {
            if (c.senvio.IdentifySensor(0, s) == 6) {
                EXPECT_LE(c.senvio.GetSensorCurrentValue(0, s), 0.0);
            }
        }
    }
    // The limit for zone 0 follows the same scale as the reading, so 3 is refused and -3 accepted.
    EXPECT_NE(c.vornix.SetAbsoluteLimit(0, 3), 0);
    EXPECT_EQ(c.vornix.SetAbsoluteLimit(0, -3), 0);
}

TEST_F(ModelTest, ReadersOnWorkerThreadsAndASetterRunTogether) {
    std::atomic<bool> stop{false};
    // The threads only add to this counter, and the verdict is given once they have all been
    // joined.
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const double temp = c_->senvio.GetSensorCurrentValue(0, 0);
                std::uint8_t duty = 0;
                int32_t limit = 0;
                // Written as a negated range so that a reading that is not a number is counted as
                // bad too.
                bad += !(temp > -100 && temp < 150);
                bad += c_->vornix.GetCurrentPwmDuty(1, &duty) != 0;
                bad += c_->vornix.GetTempLimit(1, &limit) != 0;
            }
        });
    }
    for (int i = 0; i < 40; ++i) {
        // Runs from 30 to 69 in 40 steps. The last value must still be there at the end, so a
        // reader that wrote back an older state would be caught.
        bad += c_->vornix.SetTempLimit(1, 30 + i) != 0;
        bad += c_->vornix.SetManualMode(1, i % 2) != 0;
        AdvanceClock(1);
    }
    // Must come before the joins, since the readers loop until they see it.
    stop = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(bad.load(), 0);
    int32_t limit = 0;
    ASSERT_EQ(c_->vornix.GetTempLimit(1, &limit), 0);
    EXPECT_EQ(limit, 69);
}

} // namespace
} // namespace qmon::board::test
