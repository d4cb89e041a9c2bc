// What the user sees when the board fails, offscreen on the virtual board: a failing call
// makes only its own readings stale ("--") while the others keep following the board, and
// each failure is logged once when it starts and once when it ends. Sensors and fans the
// board does not report, skin faults, and messages about outside programs and presets.

#include "tests/app/app_harness.h"

#include "board/core/board.h"
#include "platform/atomic_file.h"
#include "platform/launcher.h"
#include "platform/message_catalog.h"
#include "ui/controls.h"
#include "ui/skin_file.h"
#include "windows/terminal.h"
#include "windows/terminal_cooling.h"

#include <QSpinBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace qmon::app::testing {
namespace {

void SetFault(const std::string& boardDir, const std::string& faults) {
    platform::WriteFileAtomically(boardDir + "/faults", faults);
}

// True when the widget shows that it has no reading.
bool ShowsNoReading(ui::Widget* widget) {
    if (auto* gauge = dynamic_cast<ui::Gauge*>(widget)) {
        return gauge->State().stale;
    }
    if (auto* number = dynamic_cast<ui::BmpFont*>(widget)) {
        return number->Stale();
    }
    ADD_FAILURE() << "not a reading widget";
    return false;
}

// The text item a gauge shows on the canvas, or "".
std::string TextOnCanvas(ui::Canvas& canvas, const ui::Gauge& gauge) {
    canvas.Flush();
    for (int id : gauge.ForegroundItems()) {
        const auto info = canvas.Info(id);
        if (info && info->kind == ui::ItemKind::Text) {
            return info->text;
        }
    }
    return "";
}

std::size_t CountLines(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(start, 0) == 0; }));
}

// Moves something on the board that `gauge` shows, and tells whether the gauge follows.
enum class Live { ZoneALowLimit, BusClock };

bool Follows(Application& a, const std::string& boardDir, Live live, int step) {
    const int low = 30 + step;
    const double fsb = 200 + step;
    {
        // The board is locked while the session lives: the program waits for it meanwhile.
        board::Session session(boardDir, false);
        if (live == Live::ZoneALowLimit) {
            session.state().zones[1].low = low;
        } else {
            session.state().clock.current[0] = fsb;
        }
        session.Touch();
        session.Commit();
    }
    if (live == Live::ZoneALowLimit) {
        return WaitFor([&] {
            const auto min = a.monitor()->zoneAGauge()->State().minWarn;
            return min && min->Real() == low;
        });
    }
    auto* gauge = dynamic_cast<ui::Gauge*>(WidgetTagged(a, "Monitor", "FSB_GAUGE"));
    return WaitFor([&] { return std::abs(gauge->State().value.Real() - 4 * fsb) < 0.01; });
}

struct FaultCase {
    const char* name;
    const char* faults;             // the board's faults file
    std::vector<std::string> stale; // main-window readings shown without a value
    std::vector<std::string> trayStale;
    Live live; // a reading that keeps following the board meanwhile
};

class MonitorFaultTest : public AppHarness, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MonitorFaultTest, OnlyTheFailingReadingsGoStaleAndEachFailureIsLoggedTwice) {
    const FaultCase& c = GetParam();
    Application& a = StartOk();
    ASSERT_TRUE(WaitFor([&] { return a.monitor()->zoneAGauge()->State().value.Real() > 0; }));
    const std::size_t linesBefore = LogLines().size();

    SetFault(boardDir(), c.faults);
    for (const std::string& tag : c.stale) {
        ui::Widget* widget = WidgetTagged(a, "Monitor", tag);
        ASSERT_NE(widget, nullptr) << tag;
        EXPECT_TRUE(WaitFor([&] { return ShowsNoReading(widget); })) << tag;
    }
    for (const std::string& tag : c.trayStale) {
        ui::Widget* widget = WidgetTagged(a, "FanTray", tag);
        ASSERT_NE(widget, nullptr) << tag;
        EXPECT_TRUE(WaitFor([&] { return ShowsNoReading(widget); })) << tag;
    }
    // The other readings stay live over several updates.
    for (int step = 1; step <= 3; ++step) {
        EXPECT_TRUE(Follows(a, boardDir(), c.live, step)) << "step " << step;
    }
    if (std::string(c.name) == "SensorReadings") {
        // The temperature shows no number, only its unit.
        EXPECT_EQ(TextOnCanvas(*a.monitor()->canvas(), *a.monitor()->zoneAGauge()), "-- \u00B0C");
        GrabForPeople(*a.monitor(), "monitor-sensor-fault");
    } else {
        GrabForPeople(*a.monitor(), std::string("monitor-fault-") + c.name);
    }

    SetFault(boardDir(), "");
    for (const std::string& tag : c.stale) {
        ui::Widget* widget = WidgetTagged(a, "Monitor", tag);
        EXPECT_TRUE(WaitFor([&] { return !ShowsNoReading(widget); })) << tag;
    }
    for (const std::string& tag : c.trayStale) {
        ui::Widget* widget = WidgetTagged(a, "FanTray", tag);
        EXPECT_TRUE(WaitFor([&] { return !ShowsNoReading(widget); })) << tag;
    }
    const std::vector<std::string> all = LogLines();
    const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(linesBefore),
                                         all.end());
    std::ostringstream log;
    for (const auto& line : lines) {
        log << line << "\n";
    }
    std::vector<std::string> failing = c.stale;
    failing.insert(failing.end(), c.trayStale.begin(), c.trayStale.end());
    for (const std::string& tag : failing) {
        EXPECT_EQ(CountLines(lines, "Error Updating:  " + tag + ": "), 1u) << tag << "\n"
                                                                           << log.str();
        // The end of the episode, with the failed updates of the stale period counted.
        EXPECT_EQ(CountLines(lines, "Updating again:  " + tag + ", after "), 1u) << tag << "\n"
                                                                                 << log.str();
    }
    EXPECT_EQ(lines.size(), 2 * failing.size()) << log.str();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MonitorFaultTest,
    ::testing::Values(
        // The clock generator: every frequency reading, whatever comes first on the page.
        FaultCase{"ClockReadings",
                  "GetCurrentFreq = 5\n",
                  {"FSB_GAUGE", "MEM_GAUGE", "PCIE_STATUS", "PCI_STATUS", "CPU_FREQ_DISP"},
                  {},
                  Live::ZoneALowLimit},
        // Sensor readings that cannot be taken: temperatures and fan speeds.
        FaultCase{"SensorReadings",
                  "GetSensorCurrentValue = nan\n",
                  {"CPU_ZONE_TEMP", "ZONE_A_TEMP", "ZONE_B_TEMP"},
                  {"CPU_FAN_SLIDER", "FAN1_SLIDER", "FAN2_SLIDER", "FAN3_SLIDER"},
                  Live::BusClock},
        // The fan controller's zone limits: the temperature gauges' markers (zone B is
        // locked on this board and shows its temperature alone, without limits).
        FaultCase{"ZoneLimits",
                  "GetTempLimit = 5\n",
                  {"CPU_ZONE_TEMP", "ZONE_A_TEMP"},
                  {},
                  Live::BusClock}),
    [](const ::testing::TestParamInfo<FaultCase>& test) { return std::string(test.param.name); });

using MonitorBoardTest = AppHarness;

TEST_F(MonitorBoardTest, OnlyAFanTheBoardDoesNotReportIsShownAsNotDetected) {
    MakeEditedBoard(
        {{"fans = 10:3200, 11:2400, 15:1900, 16:1900", "fans = 10:3200, 11:2400, 15:1900"}});
    Application& a = StartOk();
    // Fan 2 (sensor 16) is the only fan shown as not detected.
    windows::FanTray& tray = *a.fanTray();
    EXPECT_TRUE(tray.present(0));
    EXPECT_TRUE(tray.present(1));
    EXPECT_FALSE(tray.present(2));
    EXPECT_TRUE(tray.present(3));
    EXPECT_EQ(LogLines().size(), 1u) << "a fan the board does not have is no error";
}

TEST_F(MonitorBoardTest, ATemperatureSensorTheBoardDoesNotReportIsShownAsAbsent) {
    // The board reports no zone B sensor (5).
    MakeEditedBoard({{"temperatures = 6, 4, 5", "temperatures = 6, 4"}});
    Application& a = StartOk();
    windows::Monitor& monitor = *a.monitor();
    ASSERT_TRUE(WaitFor([&] { return monitor.zoneAGauge()->State().value.Real() > 0; }));
    ASSERT_TRUE(
        WaitFor([&] { return TextOnCanvas(*monitor.canvas(), *monitor.zoneBGauge()) != ""; }));
    EXPECT_EQ(TextOnCanvas(*monitor.canvas(), *monitor.zoneBGauge()), "-- \u00B0C");
    EXPECT_TRUE(monitor.zoneBGauge()->State().stale);
    (void)WaitFor([] { return false; }, 1500); // three updates pass
    // The sensor's absence was logged once, and nothing else.
    const auto lines = LogLines();
    std::size_t mentions = 0;
    for (const auto& line : lines) {
        mentions += line.find("sensor 5") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(mentions, 1u);
    EXPECT_EQ(lines.size(), 2u) << "the start line and the absent sensor";

    // The terminal has no zone B to offer: no tab and no pages; the zones it has still work.
    windows::Terminal& terminal = *a.terminal();
    const std::vector<std::string> tags = terminal.PageTags();
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "ZoneBTab"), 0);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "ZoneBTabManual"), 0);
    EXPECT_FALSE(ItemWithTag(*terminal.canvas(), "ZONE_B_TAB_event").has_value());
    EXPECT_EQ(terminal.cooling().zone(windows::TerminalCooling::kZoneB).temp, nullptr);
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    EXPECT_EQ(terminal.page(), "ZoneATab");
    ASSERT_NE(terminal.cooling().zone(windows::TerminalCooling::kZoneA).low, nullptr);
    board::Session session(boardDir(), false);
    EXPECT_EQ(terminal.cooling().zone(windows::TerminalCooling::kZoneA).low->SpinBox()->value(),
              session.state().zones[1].low);
}

// A copy of the skin with `edit` applied to its lines.
void EditSkin(const std::function<std::string(const std::string&)>& edit) {
    const std::string cfg = platform::ReadWholeFile("QMON.cfg");
    std::filesystem::remove("QMON.cfg");
    std::string changed;
    std::istringstream in(cfg);
    for (std::string line; std::getline(in, line);) {
        const std::string out = edit(line);
        if (!out.empty() || line.empty()) {
            changed += out + "\n";
        }
    }
    platform::WriteFileAtomically("QMON.cfg", changed);
}

TEST_F(MonitorBoardTest, AFanTraySkinFaultIsAnInterfaceErrorNotAMissingFan) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> edit;
        const char* cause; // what the log line names
    };
    const Case cases[] = {
        {"missing key",
         [](const std::string& line) {
             return line.rfind("FAN1_SLIDER:", 0) == 0 ? std::string() : line;
         },
         "FAN1_SLIDER"},
        {"missing picture",
         [](const std::string& line) {
             if (line.rfind("FAN2_SLIDER:", 0) != 0) {
                 return line;
             }
             std::string changed = line;
             const std::size_t at = changed.find("img: fan_2;");
             return changed.replace(at, 11, "img: fan_2_gone;");
         },
         "fan_2_gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSkin(c.edit);
        const StartupResult result = Start();
        EXPECT_FALSE(result.app);
        const auto shown = dialogs.History();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text,
                  "An unexpected error occurred while initializing the interface.");
        const auto lines = LogLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NE(lines[1].find(c.cause), std::string::npos) << lines[1];
        std::filesystem::remove("QMON.cfg");
        std::filesystem::create_symlink(std::string(QMON_SOURCE_DIR) + "/skin/QMON.cfg",
                                        "QMON.cfg");
    }
}

// The button shows its normal or hover look, ready for another click.
bool Ready(ui::Button* button) {
    const ui::ButtonState state = button->currentstate();
    return state == ui::ButtonState::normal || state == ui::ButtonState::hot_n;
}

TEST_F(MonitorBoardTest, TheBenchmarkButtonsSayWhenTheProgramIsNotInstalled) {
    // The stress test's folder is known but holds no program; the benchmark's is unknown.
    registry().CreateKey("SOFTWARE\\PassMark\\StressTest");
    registry().SetValue("SOFTWARE\\PassMark\\StressTest", "Location", workDir() + "/none");
    Application& a = StartOk();
    ui::Canvas& canvas = *a.monitor()->canvas();
    for (const char* tag : {"PERF_BUTTON", "BURNIN_BUTTON", "PERF_BUTTON"}) {
        const std::size_t before = dialogs.History().size();
        ClickTag(canvas, tag);
        const auto shown = dialogs.History();
        ASSERT_EQ(shown.size(), before + 1) << tag << ": a second click works as the first";
        EXPECT_EQ(shown.back().kind, "error");
        EXPECT_EQ(shown.back().text, "The benchmark program is not installed.");
        auto* button = dynamic_cast<ui::Button*>(WidgetTagged(a, "Monitor", tag));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(Ready(button)) << tag << " is " << ui::StateName(button->currentstate());
    }
    EXPECT_TRUE(Launched().empty());
    EXPECT_TRUE(exits.empty());

    // In German.
    const auto german = std::make_shared<platform::MessageCatalog>(platform::MessageCatalog::Parse(
        platform::ReadWholeFile(QMON_LANG_DIR "/de_DE/LC_MESSAGES/qmon.mo")));
    platform::SetCatalog(german);
    ClickTag(canvas, "BURNIN_BUTTON");
    platform::SetCatalog(nullptr);
    EXPECT_EQ(dialogs.History().back().text, "Das Benchmark-Programm ist nicht installiert.");
}

TEST_F(MonitorBoardTest, HelpWithoutAViewerTellsTheUserWhichViewerWasTried) {
    launchError = "cannot start xdg-open: No such file or directory";
    Application& a = StartOk();
    ClickTag(*a.monitor()->canvas(), "HELP_BUTTON");
    ASSERT_TRUE(WaitFor([&] { return !dialogs.History().empty(); }));
    const auto shown = dialogs.History().back();
    EXPECT_EQ(shown.kind, "error");
    EXPECT_EQ(shown.text.rfind("The help cannot be shown: no help viewer could be started.", 0), 0u)
        << shown.text;
    EXPECT_NE(shown.text.find("Viewer tried: " + platform::HelpViewerCommand()), std::string::npos)
        << shown.text;
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], launchError) << "the reason, said once";
    auto* help = dynamic_cast<ui::Button*>(WidgetTagged(a, "Monitor", "HELP_BUTTON"));
    EXPECT_TRUE(Ready(help));
}

TEST_F(MonitorBoardTest, AMissingPresetFileSaysWhereItWasLookedFor) {
    const std::string path = workDir() + "/home/QMON.ini";
    registry().SetValue(platform::kAppKey, "ConfigFile", path);
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty file" : "no file");
        if (empty) {
            std::filesystem::create_directories(workDir() + "/home");
            platform::WriteFileAtomically(path, "");
        }
        if (!app) {
            StartOk();
        }
        const std::size_t before = dialogs.History().size();
        ClickTag(*app->monitor()->canvas(), "PRESET_ONE_BUTTON");
        const auto shown = dialogs.History();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().text,
                  "The preset file cannot be read.\n\nIt was looked for at: " + path);
        EXPECT_EQ(app->monitor()->activePreset(), nullptr);
        EXPECT_EQ(app->monitor()->presetButtons()[0]->currentstate(), ui::ButtonState::normal);
    }
}

} // namespace
} // namespace qmon::app::testing
