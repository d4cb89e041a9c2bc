// The fan tray on the virtual board, offscreen: mode buttons, slider drags, the forced
// processor-fan rule.

#include "tests/app/app_harness.h"

#include "board/core/board.h"
#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "engine/engine_constants.h"
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qmon::app::testing {
namespace {

using engine::DATA_CHANGE;

// The messages the tray sends, in order: (data code, value or -1).
class TrayMessages {
public:
    explicit TrayMessages(engine::QMONEngine& engine) {
        for (int code : {engine::AUTO_MAN_SYS_FAN, engine::AUTO_MAN_CPU_FAN, engine::UNPRESET}) {
            engine.RegisterMessageHandler(DATA_CHANGE, code, [this, code](std::optional<int> v) {
                seen.emplace_back(code, v.value_or(-1));
            });
        }
    }
    std::vector<std::pair<int, int>> seen;
};

board::FanChannel BoardFan(const std::string& dir, int output) {
    board::Session session(dir, false);
    return session.state().fans[static_cast<std::size_t>(output)];
}

using FanTrayTest = AppHarness;

TEST_F(FanTrayTest, ModeButtonsSwitchTheControllerAndAnnounceIt) {
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    cooling::Cooling& cooling = *a.models().cooling;
    ASSERT_EQ(cooling.GetSystemFanMode(), 0);
    ASSERT_EQ(cooling.GetCpuFanMode(), 0);
    TrayMessages messages(a.engine());

    ClickTag(*tray.canvas(), "MANUAL_SYSTEM_BUTTON");
    EXPECT_GT(cooling.GetSystemFanMode(), 0);
    EXPECT_EQ(BoardFan(boardDir(), 1).manual, 1);
    EXPECT_EQ(tray.systemSet()->activeButton(), tray.button("MANUAL_SYSTEM_BUTTON"));
    ClickTag(*tray.canvas(), "MANUAL_BUTTON");
    EXPECT_EQ(cooling.GetCpuFanMode(), 1);
    EXPECT_EQ(BoardFan(boardDir(), 0).manual, 1);
    ClickTag(*tray.canvas(), "AUTO_SYSTEM_BUTTON");
    EXPECT_EQ(cooling.GetSystemFanMode(), 0);
    EXPECT_EQ(BoardFan(boardDir(), 1).manual, 0);

    const std::vector<std::pair<int, int>> expected = {
        {engine::AUTO_MAN_SYS_FAN, 1}, {engine::UNPRESET, -1},        {engine::AUTO_MAN_CPU_FAN, 1},
        {engine::UNPRESET, -1},        {engine::AUTO_MAN_SYS_FAN, 0}, {engine::UNPRESET, -1}};
    EXPECT_EQ(messages.seen, expected);
    GrabForPeople(tray, "fantray");
}

TEST_F(FanTrayTest, DraggingAManualSliderSetsTheFanDutyOnTheBoard) {
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    ClickTag(*tray.canvas(), "MANUAL_BUTTON");
    ASSERT_TRUE(tray.present(0));
    auto* slider = dynamic_cast<ui::SliderGauge*>(tray.control(0));
    ASSERT_NE(slider, nullptr) << "the processor fan is not locked on this board";
    const std::uint8_t before = BoardFan(boardDir(), 0).manualDuty;
    TrayMessages messages(a.engine());

    const auto knob = ItemWithTag(*tray.canvas(), slider->KnobTag());
    ASSERT_TRUE(knob);
    Drag(*tray.canvas(), static_cast<int>(knob->x + knob->width / 2),
         static_cast<int>(knob->y + knob->height / 2), -60);
    const std::uint8_t after = BoardFan(boardDir(), 0).manualDuty;
    EXPECT_LT(after, before);
    EXPECT_EQ(a.models().cooling->FindFan(cooling::SENSOR_VFAN1)->GetCurrentPwmDutyPercent(),
              cooling::DutyPercentFromByte(after));
    // The processor fan's slider announces a change by hand.
    ASSERT_FALSE(messages.seen.empty());
    EXPECT_EQ(messages.seen.back(), std::make_pair(engine::UNPRESET, -1));
}

TEST_F(FanTrayTest, AnAutomaticSliderCannotBeDragged) {
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    auto* slider = dynamic_cast<ui::SliderGauge*>(tray.control(1));
    ASSERT_NE(slider, nullptr);
    const std::uint8_t before = BoardFan(boardDir(), 2).manualDuty;
    const auto knob = ItemWithTag(*tray.canvas(), slider->KnobTag());
    ASSERT_TRUE(knob);
    Drag(*tray.canvas(), static_cast<int>(knob->x + knob->width / 2),
         static_cast<int>(knob->y + knob->height / 2), -60);
    EXPECT_EQ(BoardFan(boardDir(), 2).manualDuty, before);
    EXPECT_EQ(a.models().cooling->GetSystemFanMode(), 0);
}

TEST_F(FanTrayTest, SwitchingModeChangesTheSlidersLookAndWhetherTheyDrag) {
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    auto* slider = dynamic_cast<ui::SliderGauge*>(tray.control(1));
    ASSERT_NE(slider, nullptr);
    // Drags the knob of fan 1 down and tells whether a manual duty on the board changed.
    const auto duties = [&] {
        std::vector<int> all;
        for (int output = 0; output < board::kFanOutputs; ++output) {
            all.push_back(BoardFan(boardDir(), output).manualDuty);
        }
        return all;
    };
    const auto dragChanges = [&] {
        const std::vector<int> before = duties();
        const auto knob = ItemWithTag(*tray.canvas(), slider->KnobTag());
        EXPECT_TRUE(knob);
        if (!knob) {
            return false;
        }
        Drag(*tray.canvas(), static_cast<int>(knob->x + knob->width / 2),
             static_cast<int>(knob->y + knob->height / 2), -40);
        return duties() != before;
    };
    EXPECT_EQ(slider->State().imgSelect, "alt");
    for (int round = 0; round < 2; ++round) {
        ClickTag(*tray.canvas(), "MANUAL_SYSTEM_BUTTON");
        EXPECT_EQ(slider->State().imgSelect, "norm") << round;
        EXPECT_TRUE(dragChanges()) << round;
        ClickTag(*tray.canvas(), "AUTO_SYSTEM_BUTTON");
        EXPECT_EQ(slider->State().imgSelect, "alt") << round;
        EXPECT_FALSE(dragChanges()) << round;
    }
}

TEST_F(FanTrayTest, TheFanControlsShowTheFans) {
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    for (int i = 0; i < 4; ++i) {
        const auto& control = windows::FanTray::kControls[static_cast<std::size_t>(i)];
        cooling::Fan* fan = a.models().cooling->FindFan(control.sensor);
        ASSERT_NE(fan, nullptr) << control.name;
        EXPECT_TRUE(tray.present(i)) << control.name;
        ASSERT_TRUE(WaitFor([&] { return tray.control(i)->State().value.Real() > 0; }, 2000))
            << control.name;
        const double rpm = fan->GetCurrentValue().rpm;
        EXPECT_NEAR(tray.control(i)->State().value.Real(), rpm, 0.2 * rpm) << control.name;
        EXPECT_EQ(tray.control(i)->State().gaugeValue.Real(), fan->GetCurrentPwmDutyPercent())
            << control.name;
    }
}

TEST_F(FanTrayTest, ABresselProcessorOnStrayn6eKeepsItsFanManual) {
    MakeBoard("DP75230A");
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    cooling::Cooling& cooling = *a.models().cooling;
    ASSERT_TRUE(tray.CpuFanForcedManual());
    EXPECT_EQ(cooling.GetCpuFanMode(), 1);
    EXPECT_EQ(tray.cpuSet()->activeButton(), tray.button("MANUAL_BUTTON"));

    TrayMessages messages(a.engine());
    ClickTag(*tray.canvas(), "AUTO_BUTTON");
    EXPECT_EQ(cooling.GetCpuFanMode(), 1);
    EXPECT_EQ(tray.cpuSet()->activeButton(), tray.button("MANUAL_BUTTON"));
    for (const auto& message : messages.seen) {
        EXPECT_NE(message.first, engine::UNPRESET);
    }

    // A preset that stores automatic mode leaves the processor fan manual too.
    ClickTag(*a.monitor()->canvas(), "PRESET_BURNIN_MEDIUM");
    EXPECT_EQ(cooling.GetCpuFanMode(), 1);
    EXPECT_EQ(tray.cpuSet()->activeButton(), tray.button("MANUAL_BUTTON"));
    EXPECT_EQ(a.monitor()->activePreset(), a.monitor()->presetButtons()[4]);
}

void SetFaults(const std::string& dir, const std::string& text) {
    platform::WriteFileAtomically(dir + "/faults", text);
}

std::size_t ErrorsShown(const ui::ScriptedDialogs& dialogs) {
    std::size_t count = 0;
    for (const auto& shown : dialogs.History()) {
        count += shown.kind == "error" ? 1 : 0;
    }
    return count;
}

// A switch the controller refuses is reported once, and the buttons keep showing the mode
// the fans really have.
TEST_F(FanTrayTest, AFailedModeSwitchIsReportedAndTheButtonsShowTheRealMode) {
    const struct {
        const char* button;
        const char* fault;
        int output;
    } cases[] = {
        {"MANUAL_BUTTON", "SetManualMode = 7\n", 0},
        {"MANUAL_BUTTON", "GetCurrentPwmDuty = 7\n", 0},
        {"MANUAL_SYSTEM_BUTTON", "SetManualMode = 7\n", 1},
        {"MANUAL_SYSTEM_BUTTON", "SetCurrentPwmDuty = 7\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with " + c.fault);
        Application& a = StartOk();
        windows::FanTray& tray = *a.fanTray();
        const std::size_t errors = ErrorsShown(dialogs);
        SetFaults(boardDir(), c.fault);
        ClickTag(*tray.canvas(), c.button);
        SetFaults(boardDir(), "");
        EXPECT_EQ(BoardFan(boardDir(), c.output).manual, 0);
        EXPECT_EQ(tray.cpuSet()->activeButton(), tray.button("AUTO_BUTTON"));
        EXPECT_EQ(tray.systemSet()->activeButton(), tray.button("AUTO_SYSTEM_BUTTON"));
        EXPECT_EQ(ErrorsShown(dialogs), errors + 1);
        // The pointer has not moved: the first click after the box counts.
        ClickTag(*tray.canvas(), c.button);
        EXPECT_EQ(BoardFan(boardDir(), c.output).manual, 1);
        ClickTag(*tray.canvas(), c.output == 0 ? "AUTO_BUTTON" : "AUTO_SYSTEM_BUTTON");
        ASSERT_EQ(BoardFan(boardDir(), c.output).manual, 0) << "the next case starts automatic";
        app.reset();
    }
}

// The box names the fan as the tray does, says what happened and what to do, in the user's
// language; the component's call and status go to the log only.
TEST_F(FanTrayTest, ARefusedSwitchIsToldInTheUsersWordsAndLoggedWithItsStatus) {
    const struct {
        bool german;
        const char* shown;
    } cases[] = {
        {false, "CPU FAN could not be switched to manual control.\n\nThe fan controller refused "
                "the request. Please try again; if it keeps failing, restart the computer."},
        {true, "CPU-LÜFTER konnte nicht auf manuelle Regelung umgestellt werden.\n\nDer "
               "Lüfterregler hat die Anforderung abgelehnt. Bitte versuchen Sie es erneut; wenn es "
               "weiterhin fehlschlägt, starten Sie den Computer neu."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.german ? "German" : "English");
        if (c.german) {
            SpeakGerman();
        }
        Application& a = StartOk();
        SetFaults(boardDir(), "SetManualMode = 5\n");
        ClickTag(*a.fanTray()->canvas(), "MANUAL_BUTTON");
        SetFaults(boardDir(), "");
        ASSERT_FALSE(dialogs.History().empty());
        EXPECT_EQ(dialogs.History().back().text, c.shown);
        const std::vector<std::string> lines = LogLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(),
                  "INTERNAL_ERROR: The fan controller could not switch Fan 0 to manual (status 5)");
        app.reset();
    }
}

// However far the knob is dragged, the processor fan keeps the controller's minimum duty.
TEST_F(FanTrayTest, TheProcessorFanNeverRunsBelowItsMinimum) {
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    ClickTag(*tray.canvas(), "MANUAL_BUTTON");
    auto* slider = dynamic_cast<ui::SliderGauge*>(tray.control(0));
    ASSERT_NE(slider, nullptr);
    const auto knob = ItemWithTag(*tray.canvas(), slider->KnobTag());
    ASSERT_TRUE(knob);
    Drag(*tray.canvas(), static_cast<int>(knob->x + knob->width / 2),
         static_cast<int>(knob->y + knob->height / 2), -400);
    const board::FanChannel fan = BoardFan(boardDir(), 0);
    EXPECT_EQ(fan.manual, 1);
    EXPECT_GE(fan.manualDuty, fan.minPwm);
    EXPECT_GT(fan.manualDuty, 0);
}

// Switching to manual keeps the speed the fan runs at, not a duty stored long ago.
TEST_F(FanTrayTest, SwitchingToManualKeepsTheRunningDuty) {
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    {
        board::Session session(boardDir(), false);
        session.state().timeSource = "manual";
        session.state().fans[1].manualDuty = 0; // a stale duty from an earlier run
        session.state().fans[1].duty = 170;     // what the controller drives now
        session.Touch();
        session.Commit();
    }
    ClickTag(*tray.canvas(), "MANUAL_SYSTEM_BUTTON");
    const board::FanChannel fan = BoardFan(boardDir(), 1);
    EXPECT_EQ(fan.manual, 1);
    EXPECT_EQ(fan.manualDuty, 170);
    (void)a;
}

// A fan held by hand whose zone reaches its All Fans On limit goes back to automatic; the
// user is told once, in a box and in the log, and the tray shows the automatic mode.
TEST_F(FanTrayTest, TheThermalGuardHandsAHotZonesFansBackToAutomatic) {
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    {
        board::Session session(boardDir(), false);
        session.state().timeSource = "manual";
        session.Touch();
        session.Commit();
    }
    ClickTag(*tray.canvas(), "MANUAL_SYSTEM_BUTTON");
    ClickTag(*tray.canvas(), "MANUAL_BUTTON");
    ASSERT_EQ(BoardFan(boardDir(), 1).manual, 1);
    const std::size_t shown = dialogs.History().size();

    tray.GuardFans(); // nothing is hot yet
    EXPECT_EQ(BoardFan(boardDir(), 1).manual, 1);
    EXPECT_EQ(dialogs.History().size(), shown);

    {
        // Zone A's temperature passes its All Fans On limit.
        board::Session session(boardDir(), false);
        board::ZoneState& zone = session.state().zones[1];
        zone.temperature = zone.allOn + 2;
        session.Touch();
        session.Commit();
    }
    tray.GuardFans();
    EXPECT_EQ(BoardFan(boardDir(), 1).manual, 0);
    EXPECT_EQ(BoardFan(boardDir(), 2).manual, 0);
    EXPECT_EQ(BoardFan(boardDir(), 0).manual, 1) << "the processor zone is not hot";
    EXPECT_EQ(tray.systemSet()->activeButton(), tray.button("AUTO_SYSTEM_BUTTON"));
    ASSERT_EQ(dialogs.History().size(), shown + 1);
    EXPECT_NE(dialogs.History().back().text.find("zone A"), std::string::npos);
    bool logged = false;
    for (const std::string& line : LogLines()) {
        logged = logged || line.find("zone A reached its All Fans On") != std::string::npos;
    }
    EXPECT_TRUE(logged);

    tray.GuardFans(); // told once: nothing more to switch, nothing more to say
    EXPECT_EQ(dialogs.History().size(), shown + 1);
    (void)a;
}

// The same on the simulated board as time goes by: the processor fan held at its minimum
// under full load heats the processor zone until it reaches its All Fans On limit, and then
// the guard hands the fan back to the controller.
TEST_F(FanTrayTest, TheThermalGuardActsAsTheProcessorHeatsUp) {
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    {
        board::Session session(boardDir(), false);
        session.state().timeSource = "manual";
        session.state().manualTime = 1000;
        session.state().modelTime = 1000;
        session.state().load = "1";
        session.Touch();
        session.Commit();
    }
    ClickTag(*tray.canvas(), "MANUAL_BUTTON");
    cooling::Fan* fan = a.models().cooling->FindFan(cooling::SENSOR_VFAN1);
    ASSERT_NE(fan, nullptr);
    fan->SetCurrentPwmDutyPercent(0); // held at the controller's minimum
    ASSERT_EQ(BoardFan(boardDir(), 0).manual, 1);
    // A limit a few degrees above the processor zone's temperature now.
    cooling::Temp* zone = a.models().cooling->FindTemp(cooling::SENSOR_TEMP_CPU);
    ASSERT_NE(zone, nullptr);
    const double start = [&] {
        board::Session session(boardDir());
        session.Commit();
        return session.state().zones[0].temperature;
    }();
    const int kind =
        a.engine().CpuTempIsOffset() != 0 ? cooling::TEMP_TYPE_OFFSET : cooling::TEMP_TYPE_ABSOLUTE;
    ASSERT_EQ(kind, cooling::TEMP_TYPE_ABSOLUTE) << "the default board reads absolute degrees";
    const int limit = static_cast<int>(start) + 4;
    zone->SetTempAllOnCelsius(limit, kind);

    bool switched = false;
    double temperature = start;
    for (int minute = 0; minute < 60 && !switched; ++minute) {
        {
            board::Session session(boardDir()); // runs the model up to the new time
            session.state().manualTime += 60;
            session.Touch();
            session.Commit();
        }
        {
            board::Session session(boardDir());
            session.Commit();
            temperature = session.state().zones[0].temperature;
        }
        tray.GuardFans();
        switched = BoardFan(boardDir(), 0).manual == 0;
        if (!switched) {
            EXPECT_LT(temperature, limit) << "hot enough, yet still held by hand";
        }
    }
    ASSERT_TRUE(switched) << "the processor zone never reached " << limit << " from " << start;
    EXPECT_GE(temperature, limit);
    EXPECT_EQ(tray.cpuSet()->activeButton(), tray.button("AUTO_BUTTON"));
}

} // namespace
} // namespace qmon::app::testing
