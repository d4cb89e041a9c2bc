// A fan-controller or sensor call that fails while the user works the cooling screen, the
// preferences or while the thermal guard watches a fan held by hand, offscreen on the virtual
// board: the program goes on, the board holds what it held (or, where the guard hands a fan
// back, the safe mode), every control shows what the board holds, and the user is told once,
// in the words of the screen, while the log keeps the call and its status.

#include "terminal_test_support.h"

#include "platform/atomic_file.h"

#include "cooling/cooling.h"
#include "windows/fan_tray.h"
#include "windows/terminal_cooling.h"

#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace qmon::app::testing {
namespace {

using windows::TerminalCooling;

// The cooling part of the board's state.
struct BoardCooling {
    std::array<board::FanChannel, board::kFanOutputs> fans{};
    std::array<board::ZoneState, board::kZones> zones{};
    bool redetectQueued = false;
};

BoardCooling ReadBoard(const std::string& dir) {
    board::Session session(dir, false);
    return {session.state().fans, session.state().zones, session.state().fanRedetectQueued};
}

void ExpectSameBoard(const BoardCooling& board, const BoardCooling& expected) {
    for (std::size_t i = 0; i < board.fans.size(); ++i) {
        SCOPED_TRACE("fan output " + std::to_string(i));
        EXPECT_EQ(board.fans[i].manual, expected.fans[i].manual);
        EXPECT_EQ(board.fans[i].manualDuty, expected.fans[i].manualDuty);
        EXPECT_EQ(board.fans[i].minOff, expected.fans[i].minOff);
    }
    for (std::size_t z = 0; z < board.zones.size(); ++z) {
        SCOPED_TRACE("zone " + std::to_string(z));
        EXPECT_EQ(board.zones[z].low, expected.zones[z].low);
        EXPECT_DOUBLE_EQ(board.zones[z].range, expected.zones[z].range);
        EXPECT_EQ(board.zones[z].allOn, expected.zones[z].allOn);
    }
    EXPECT_EQ(board.redetectQueued, expected.redetectQueued);
}

bool Differs(const BoardCooling& a, const BoardCooling& b) {
    for (std::size_t i = 0; i < a.fans.size(); ++i) {
        if (a.fans[i].manual != b.fans[i].manual || a.fans[i].minOff != b.fans[i].minOff) {
            return true;
        }
    }
    for (std::size_t z = 0; z < a.zones.size(); ++z) {
        if (a.zones[z].low != b.zones[z].low || a.zones[z].range != b.zones[z].range ||
            a.zones[z].allOn != b.zones[z].allOn) {
            return true;
        }
    }
    return a.redetectQueued != b.redetectQueued;
}

bool OnPage(windows::Terminal& terminal, const std::string& page, const ui::Widget* widget) {
    return terminal.PageOf(page).Holds(widget);
}

// Every cooling control against the board (the default board: degrees Celsius, the processor
// zone in absolute degrees; board zones 0 processor, 1 zone A, 2 zone B).
void ExpectScreenShowsTheBoard(Application& a, const BoardCooling& board) {
    windows::Terminal& terminal = *a.terminal();
    ASSERT_TRUE(OpenTheTerminal(terminal));
    TerminalCooling& cooling = terminal.cooling();
    const std::array<std::pair<int, std::size_t>, 3> zones = {{{TerminalCooling::kZoneCpu, 0},
                                                               {TerminalCooling::kZoneA, 1},
                                                               {TerminalCooling::kZoneB, 2}}};
    for (const auto& [index, at] : zones) {
        SCOPED_TRACE("zone box " + std::to_string(index));
        const TerminalCooling::Zone& zone = cooling.zone(index);
        if (zone.temp == nullptr) {
            continue;
        }
        const board::ZoneState& held = board.zones[at];
        if (zone.low != nullptr) {
            EXPECT_EQ(zone.low->SpinBox()->value(), held.low);
            EXPECT_EQ(zone.high->SpinBox()->value(),
                      held.low + static_cast<int>(std::trunc(held.range)));
        }
        EXPECT_EQ(zone.all->SpinBox()->value(), held.allOn);
    }
    // Chassis fans off: the system fans' outputs (1 and 2) stop below Low Temp.
    const bool fansOff = board.fans[1].minOff == 0 || board.fans[2].minOff == 0;
    EXPECT_EQ(cooling.fanOffCheck()->currentstate() == ui::ButtonState::active, fansOff);
    const TerminalCooling::Zone& zoneA = cooling.zone(TerminalCooling::kZoneA);
    EXPECT_EQ(OnPage(terminal, "ZoneATab", zoneA.offText), fansOff);
    EXPECT_EQ(OnPage(terminal, "ZoneATab", zoneA.slowText), !fansOff);
    // Fan modes: the tray's buttons and the terminal's zone pages.
    const bool cpuManual = board.fans[0].manual != 0;
    const bool systemManual = board.fans[1].manual != 0 || board.fans[2].manual != 0;
    windows::FanTray& tray = *a.fanTray();
    EXPECT_EQ(tray.cpuSet()->activeButton(),
              tray.button(cpuManual ? "MANUAL_BUTTON" : "AUTO_BUTTON"));
    EXPECT_EQ(tray.systemSet()->activeButton(),
              tray.button(systemManual ? "MANUAL_SYSTEM_BUTTON" : "AUTO_SYSTEM_BUTTON"));
    EXPECT_EQ(cooling.cpuManualMode() != 0, cpuManual);
    EXPECT_EQ(cooling.systemManualMode() != 0, systemManual);
}

void ClickArrow(QToolButton* arrow) {
    const QPoint centre = arrow->rect().center();
    SendMouse(arrow, QEvent::MouseButtonPress, centre);
    SendMouse(arrow, QEvent::MouseButtonRelease, centre);
}

void OpenZone(Application& a, const char* tab) {
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), tab);
}

using Step = std::function<void(Application&)>;

Step Arrow(int zone, ui::TBox* TerminalCooling::Zone::*box) {
    return [zone, box](Application& a) {
        ClickArrow((a.terminal()->cooling().zone(zone).*box)->UpButton());
    };
}

struct CoolingFault {
    const char* name;
    const char* faults; // the board's faults file while the step runs
    Step prepare;       // before the fault
    Step step;          // the user's action or the guard's run, under the fault
    int runs;           // how often the step runs under the fault
    // What the board holds afterwards, from what it held before.
    std::function<void(BoardCooling&)> expected;
    const char* shown;  // in the one error box the user sees
    const char* logged; // in the log line of that box
    // Whether the step, once the fault is gone, goes through.
    bool retried;
};

class CoolingFaultTest : public AppHarness, public ::testing::WithParamInterface<CoolingFault> {};

TEST_P(CoolingFaultTest, TheProgramGoesOnAndTheScreenShowsWhatTheBoardHolds) {
    const CoolingFault& c = GetParam();
    Application& a = StartOk();
    c.prepare(a);
    const BoardCooling before = ReadBoard(boardDir());
    const auto errors = [&] {
        std::vector<ui::ScriptedDialogs::Shown> shown;
        for (const auto& box : dialogs.History()) {
            if (box.kind == "error") {
                shown.push_back(box);
            }
        }
        return shown;
    };
    const std::size_t boxesBefore = errors().size();
    const std::size_t linesBefore = LogLines().size();

    platform::WriteFileAtomically(boardDir() + "/faults", c.faults);
    for (int run = 0; run < c.runs; ++run) {
        c.step(a);
    }
    platform::WriteFileAtomically(boardDir() + "/faults", "");
    ui::testing::ProcessEvents();

    BoardCooling expected = before;
    c.expected(expected);
    const BoardCooling after = ReadBoard(boardDir());
    ExpectSameBoard(after, expected);
    ExpectScreenShowsTheBoard(a, after);

    // Told once, in the screen's words; the call and its status are for the log.
    const auto boxes = errors();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    const std::string& text = boxes.back().text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    for (const char* technical : {"INTERNAL_ERROR", "status", "Fan 0", "Temperature "}) {
        EXPECT_EQ(text.find(technical), std::string::npos) << technical << " in: " << text;
    }
    const std::vector<std::string> lines = LogLines();
    int logged = 0;
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        logged += lines[i].find(c.logged) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(logged, 1) << c.logged;

    if (c.retried) {
        // The control is not stuck: without the fault the same action goes through.
        c.step(a);
        EXPECT_EQ(errors().size(), boxesBefore + 1);
        const BoardCooling retried = ReadBoard(boardDir());
        EXPECT_TRUE(Differs(retried, after));
        ExpectScreenShowsTheBoard(a, retried);
    }
}

const Step kZoneA = [](Application& a) { OpenZone(a, "ZONE_A_TAB_event"); };
const Step kCpuZone = [](Application& a) { OpenZone(a, "CPU_ZONE_TAB_event"); };
const Step kCpuFanManual = [](Application& a) {
    ClickTag(*a.fanTray()->canvas(), "MANUAL_BUTTON");
};
const Step kGuard = [](Application& a) { a.fanTray()->GuardFans(); };
const auto kUnchanged = [](BoardCooling&) {};
const auto kCpuFanAutomatic = [](BoardCooling& b) { b.fans[0].manual = 0; };

INSTANTIATE_TEST_SUITE_P(
    Faults, CoolingFaultTest,
    ::testing::Values(
        CoolingFault{"ZoneALowArrow", "SetTempLimit = 7\n", kZoneA,
                     Arrow(TerminalCooling::kZoneA, &TerminalCooling::Zone::low), 1, kUnchanged,
                     "Low Temp of ZONE A", "status 7", true},
        CoolingFault{"ZoneAHighArrow", "SetZoneRange = 7\n", kZoneA,
                     Arrow(TerminalCooling::kZoneA, &TerminalCooling::Zone::high), 1, kUnchanged,
                     "High Temp of ZONE A", "status 7", true},
        // The All box writes when its arrow is released.
        CoolingFault{"ZoneAAllArrow", "SetAbsoluteLimit = 7\n", kZoneA,
                     Arrow(TerminalCooling::kZoneA, &TerminalCooling::Zone::all), 1, kUnchanged,
                     "All Fans on Temp of ZONE A", "status 7", true},
        CoolingFault{"ProcessorAllArrow", "SetAbsoluteLimit = 7\n", kCpuZone,
                     Arrow(TerminalCooling::kZoneCpu, &TerminalCooling::Zone::all), 1, kUnchanged,
                     "All Fans on Temp of CPU ZONE", "status 7", true},
        CoolingFault{"ChassisFansOff", "SetMinOff = 7\n", kZoneA,
                     [](Application& a) { ClickTag(*a.terminal()->canvas(), "FAN_OFF_CHECK"); }, 1,
                     kUnchanged, "chassis fans", "status 7", true},
        CoolingFault{"RedetectFans", "QueueFanRedetect = 7\n",
                     [](Application& a) {
                         ClickTag(*a.terminal()->canvas(), "PREF_TAB");
                         ASSERT_TRUE(SlideEnded(*a.terminal()));
                     },
                     [](Application& a) { ClickTag(*a.terminal()->canvas(), "REDETECT_FANS_BTN"); },
                     1, kUnchanged, "redetected", "status 7", true},
        // The guard runs every second; a zone it cannot judge hands the fan back once.
        CoolingFault{"GuardWithoutAReading", "GetSensorCurrentValue = nan\n", kCpuFanManual, kGuard,
                     3, kCpuFanAutomatic, "CPU FAN",
                     "the temperature of the CPU ZONE cannot be read", false},
        CoolingFault{"GuardWithoutTheLimit", "GetAbsoluteLimit = 7\n", kCpuFanManual, kGuard, 3,
                     kCpuFanAutomatic, "CPU FAN", "status 7", false},
        // The fan cannot be handed back either: it stays as it is, shown as it is, and the
        // user is told once for the whole run of failures.
        CoolingFault{"GuardThatCannotSwitch", "GetSensorCurrentValue = nan\nSetManualMode = 7\n",
                     kCpuFanManual, kGuard, 3, kUnchanged,
                     "CPU FAN could not be switched to automatic control", "status 7", false}),
    [](const ::testing::TestParamInfo<CoolingFault>& test) {
        return std::string(test.param.name);
    });

} // namespace
} // namespace qmon::app::testing
