// The main window on the virtual board, offscreen: gauges against the board, the unit
// switch, presets with and without a reboot.

#include "tests/app/app_harness.h"

#include "app/error_log.h"
#include "board/core/board.h"
#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "engine/engine_constants.h"
#include "platform/atomic_file.h"
#include "tuning/burn_in.h"
#include "ui/skin_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

namespace qmon::app::testing {
namespace {

using engine::DATA_CHANGE;

struct BoardNow {
    double cpu = 0;
    double zoneA = 0;
    int zoneALow = 0;
    double zoneARange = 0;
    double fsb = 0;
};

BoardNow ReadBoard(const std::string& dir) {
    board::Session session(dir, false);
    const board::BoardState& state = session.state();
    BoardNow now;
    now.zoneA = state.zones[1].temperature;
    now.zoneALow = state.zones[1].low;
    now.zoneARange = state.zones[1].range;
    now.fsb = state.clock.current[0];
    return now;
}

double Value(const ui::Gauge* gauge) {
    return gauge->State().value.Real();
}

using MonitorTest = AppHarness;

TEST_F(MonitorTest, TheGaugesShowTheBoardWithinOneUpdate) {
    Application& a = StartOk();
    windows::Monitor& monitor = *a.monitor();
    // Readings arrive with the first update (500 ms).
    ASSERT_TRUE(WaitFor([&] { return Value(monitor.zoneAGauge()) > 0; }, 2000));
    const BoardNow board = ReadBoard(boardDir());

    const ui::GaugeState zone = monitor.zoneAGauge()->State();
    EXPECT_NEAR(zone.value.Real(), board.zoneA, 3.0);
    ASSERT_TRUE(zone.minWarn && zone.maxWarn);
    EXPECT_EQ(zone.minWarn->Real(), board.zoneALow);
    EXPECT_NEAR(zone.maxWarn->Real(), board.zoneALow + board.zoneARange, 0.01);
    // The processor gauge's point is tControl (85) plus the Celsius margin.
    EXPECT_EQ(monitor.cpuGauge()->State().tempPoint.Real(), 88);

    // Bus and processor frequencies: four times the board's bus clock, and the multiplier
    // (11 on this board) times the bus clock.
    auto* fsb = dynamic_cast<ui::Gauge*>(WidgetTagged(a, "Monitor", "FSB_GAUGE"));
    ASSERT_NE(fsb, nullptr);
    EXPECT_NEAR(Value(fsb), 4 * board.fsb, 0.1);
    auto* cpuFreq = dynamic_cast<ui::BmpFont*>(WidgetTagged(a, "Monitor", "CPU_FREQ_DISP"));
    ASSERT_NE(cpuFreq, nullptr);
    EXPECT_NEAR(static_cast<double>(cpuFreq->GetValue()), 11 * board.fsb, 1.0);
    // Memory in use lies within the board's memory.
    auto* memory = dynamic_cast<ui::Gauge*>(WidgetTagged(a, "Monitor", "MEM_USAGE_GAUGE"));
    ASSERT_NE(memory, nullptr);
    EXPECT_GT(Value(memory), 0);
    EXPECT_LT(Value(memory), static_cast<double>(a.engine().TotalPhys()));
    // Memory timings as the board's setup holds them (tCL 5, tRCD 5, tRP 5, tRAS 15).
    for (const auto& [key, expected] : {std::pair{"CL_STATUS", 5}, std::pair{"TRAS_STATUS", 15}}) {
        auto* status = dynamic_cast<ui::Gauge*>(WidgetTagged(a, "Monitor", key));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->State().valueString, std::to_string(expected)) << key;
    }
    // The virtual board's sensor library names nothing: the skin's captions stay.
    for (const char* key : {"CPU_ZONE_TEMP_NAME", "ZONE_A_TEMP_NAME", "ZONE_B_TEMP_NAME"}) {
        EXPECT_EQ(WidgetTagged(a, "Monitor", key), nullptr) << key;
    }
    GrabForPeople(monitor, "monitor-readings");
}

// The summed width of the temperature bar pieces of `gauge` on the canvas.
int BarWidthOnCanvas(ui::Canvas& canvas, ui::Gauge& gauge, int barY, int barHeight) {
    canvas.Flush();
    int width = 0;
    for (int id : gauge.ForegroundItems()) {
        const auto info = canvas.Info(id);
        if (info && info->kind == ui::ItemKind::Image && static_cast<int>(info->y) == barY &&
            static_cast<int>(info->height) == barHeight) {
            width += static_cast<int>(info->width);
        }
    }
    return width;
}

int ExpectedBar(const ui::Number& value, int width, int low, int high) {
    double length =
        value.IsWhole()
            ? std::floor(static_cast<double>(width * (value.Whole() - low)) / (high - low))
            : std::round(width * (value.Real() - low) / (high - low));
    return static_cast<int>(std::clamp(length, 0.0, static_cast<double>(width)));
}

TEST_F(MonitorTest, FahrenheitChangesTheZoneRangeAndBack) {
    Application& a = StartOk();
    windows::Monitor& monitor = *a.monitor();
    const ui::IniFile skin(0, "QMON.cfg", "en_US");
    const QImage bar = skin.get_image("Monitor", "TEMP_GAUGE_BAR").front().Image();
    const ui::WidgetEntry entry = skin.ParseVarList("Monitor", "ZONE_A_TEMP");
    const int barY = entry.GetPoint("anchor").y + entry.GetPoint("barPos").y;
    ui::Gauge& zone = *monitor.zoneAGauge();
    ASSERT_TRUE(WaitFor([&] { return Value(&zone) > 0; }, 2000));

    const auto barMatches = [&](int low, int high) {
        const int shown = BarWidthOnCanvas(*monitor.canvas(), zone, barY, bar.height());
        // Within a column: the two colours of the bar are cropped separately.
        return std::abs(shown - ExpectedBar(zone.State().gaugeValue, bar.width(), low, high)) <= 1;
    };
    // The number drawn on the canvas is the gauge's current text with the unit (so the
    // redraw happened).
    const auto numberShown = [&] {
        monitor.canvas()->Flush();
        const auto text = zone.ShownText();
        for (int id : zone.ForegroundItems()) {
            const auto info = monitor.canvas()->Info(id);
            if (info && info->kind == ui::ItemKind::Text) {
                return text && info->text == *text;
            }
        }
        return false;
    };
    EXPECT_EQ(zone.ShownText(), *zone.State().valueString + " \u00B0C");
    a.engine().MessageHandler(DATA_CHANGE, engine::CELSIUS_FAHRENHEIT, 0);
    EXPECT_EQ(registry().GetDword(platform::kAppKey, "CelsiusFlag"), 0u);
    EXPECT_FALSE(a.models().cooling->GetCelsiusFlag());
    EXPECT_EQ(monitor.cpuGauge()->State().tempPoint.Real(), std::trunc(85 * 1.8 + 37));
    EXPECT_GT(Value(&zone), 60); // a room-warm zone in Fahrenheit
    for (const ui::Gauge* gauge :
         {monitor.cpuGauge(), monitor.zoneAGauge(), monitor.zoneBGauge()}) {
        EXPECT_EQ(gauge->State().unit, "\u00B0F");
    }
    // A Fahrenheit reading on [32, 230] fills the bar as the Celsius one did on [0, 110]; on
    // the Celsius range it would run far longer.
    EXPECT_TRUE(
        WaitFor([&] { return numberShown() && barMatches(32, 230) && !barMatches(0, 110); }, 3000));
    GrabForPeople(monitor, "monitor-fahrenheit");

    a.engine().MessageHandler(DATA_CHANGE, engine::CELSIUS_FAHRENHEIT, 1);
    EXPECT_EQ(monitor.cpuGauge()->State().tempPoint.Real(), 88);
    EXPECT_EQ(zone.State().unit, "\u00B0C");
    EXPECT_LT(Value(&zone), 60);
    EXPECT_TRUE(
        WaitFor([&] { return numberShown() && barMatches(0, 110) && !barMatches(32, 230); }, 3000));
}

TEST_F(MonitorTest, TheOffsetProcessorGaugeDrawsItsWholeBar) {
    MakeBoard("KS77240B"); // a processor that reports its distance to its limit
    Application& a = StartOk();
    windows::Monitor& monitor = *a.monitor();
    ui::Gauge& cpu = *monitor.cpuGauge();
    ASSERT_TRUE(WaitFor([&] { return cpu.State().minWarn.has_value(); }, 3000));
    const ui::IniFile skin(0, "QMON.cfg", "en_US");
    const QImage bar = skin.get_image("Monitor", "TEMP_GAUGE_BAR").front().Image();
    const ui::WidgetEntry entry = skin.ParseVarList("Monitor", "CPU_ZONE_TEMP_TCC");
    const int barY = entry.GetPoint("anchor").y + entry.GetPoint("barPos").y;
    // The shown number is the offset (at or below 0); the bar shows it shifted by 100.
    const ui::GaugeState state = cpu.State();
    EXPECT_LE(state.value.Real(), 0);
    EXPECT_EQ(state.gaugeValue.Real(), state.value.Real() + 100);
    // Every column of the bar is painted: the colour change (188 on a 0..110 scale) lies
    // beyond the bar's end.
    const int expected = ExpectedBar(state.gaugeValue, bar.width(), 0, 110);
    ASSERT_GT(expected, 0);
    ASSERT_TRUE(WaitFor(
        [&] { return BarWidthOnCanvas(*monitor.canvas(), cpu, barY, bar.height()) == expected; }));
    for (int id : cpu.ForegroundItems()) {
        const auto info = monitor.canvas()->Info(id);
        if (info && info->kind == ui::ItemKind::Image && static_cast<int>(info->y) == barY) {
            for (int x = 0; x < info->image.width(); ++x) {
                ASSERT_EQ(qAlpha(info->image.pixel(x, info->image.height() / 2)), 255)
                    << "column " << x << " of the bar is empty";
            }
        }
    }
    GrabForPeople(monitor, "monitor-offset-processor");
}

TEST_F(MonitorTest, APresetWithoutRebootStaysMarkedUntilUnpreset) {
    Application& a = StartOk();
    windows::Monitor& monitor = *a.monitor();
    int presetMessages = 0;
    a.engine().RegisterMessageHandler(DATA_CHANGE, engine::PRESET,
                                      [&](std::optional<int>) { ++presetMessages; });
    ClickTag(*monitor.canvas(), "PRESET_BURNIN_HIGH");
    EXPECT_TRUE(dialogs.History().empty());
    EXPECT_EQ(presetMessages, 1);
    ui::Button* high = monitor.presetButtons()[5];
    EXPECT_EQ(monitor.activePreset(), high);
    EXPECT_EQ(high->currentstate(), ui::ButtonState::active);
    // Preset high moves zone A's low limit to the preset file's value.
    EXPECT_EQ(a.models()
                  .cooling->FindTemp(cooling::SENSOR_TEMP_ZONE_2)
                  ->GetTempLow(engine::TEMP_TYPE_ABSOLUTE)
                  .AsInteger(),
              40);

    a.engine().MessageHandler(DATA_CHANGE, engine::UNPRESET);
    EXPECT_EQ(monitor.activePreset(), nullptr);
    EXPECT_EQ(high->currentstate(), ui::ButtonState::normal);
}

// Preset three turns burn-in on, which needs the clock generator restarted.
void MakePresetThreeNeedReboot() {
    std::string ini = platform::ReadWholeFile("QMON.ini");
    const std::size_t three = ini.find("[preset three]");
    ASSERT_NE(three, std::string::npos);
    const std::size_t bimode = ini.find("bimode = 0", three);
    ASSERT_NE(bimode, std::string::npos);
    ini.replace(bimode, 10, "bimode = 1");
    platform::WriteFileAtomically("QMON.ini", ini);
}

TEST_F(MonitorTest, ARebootPresetAnsweredNoChangesNothing) {
    MakePresetThreeNeedReboot();
    Application& a = StartOk();
    windows::Monitor& monitor = *a.monitor();
    ClickTag(*monitor.canvas(), "PRESET_BURNIN_HIGH");
    ASSERT_EQ(monitor.activePreset(), monitor.presetButtons()[5]);

    dialogs.PushAnswer(false);
    ClickTag(*monitor.canvas(), "PRESET_THREE_BUTTON");
    const auto shown = dialogs.History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Reboot Required");
    EXPECT_EQ(shown[0].text.rfind("A reboot is required to launch this preset.  If", 0), 0u);
    EXPECT_NE(shown[0].text.find("\n\nWarning:\n\nFor the next three minutes"), std::string::npos);
    // The high preset is still the marked one, and no clock change is pending.
    EXPECT_EQ(monitor.activePreset(), monitor.presetButtons()[5]);
    EXPECT_EQ(monitor.presetButtons()[5]->currentstate(), ui::ButtonState::active);
    EXPECT_EQ(monitor.presetButtons()[2]->currentstate(), ui::ButtonState::normal);
    EXPECT_FALSE(a.models().burnIn->requestedClockMode().has_value());
    EXPECT_FALSE(a.models().burnIn->IsRebootRequired());
    EXPECT_TRUE(exits.empty());
}

TEST_F(MonitorTest, ARebootPresetAnsweredYesSavesAndEnds) {
    if (std::getenv(kSharedDirVariable) == nullptr) { // the child finds the file changed
        MakePresetThreeNeedReboot();
    }
    // A fork of this threaded process would inherit locked image-conversion threads: the
    // child starts the test binary afresh instead.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const SharedWorkDir shared(workDir());
    EXPECT_EXIT(
        {
            Application& a = StartOk();
            dialogs.PushAnswer(true);
            RegisterGracefulExit(); // the save ends the process through exit()
            ClickTag(*a.monitor()->canvas(), "PRESET_THREE_BUTTON");
            std::_Exit(3); // not reached: the save ends the program
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(registry().GetString(platform::kAppKey, "LoadPreset"), "3");
    board::Session session(boardDir(), false);
    EXPECT_TRUE(session.state().pendingReboot);
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "QMON exited gracefully.");
}

TEST_F(MonitorTest, ToolTipsPreferenceIsStored) {
    Application& a = StartOk();
    a.engine().MessageHandler(DATA_CHANGE, engine::DISABLE_TOOL_TIPS, 1);
    EXPECT_EQ(registry().GetDword(platform::kAppKey, "TOOLTIPSFLAG"), 1u);
    a.engine().MessageHandler(DATA_CHANGE, engine::DISABLE_TOOL_TIPS, 0);
    EXPECT_EQ(registry().GetDword(platform::kAppKey, "TOOLTIPSFLAG"), 0u);
}

TEST_F(MonitorTest, AMissingBenchmarkLocationIsAnErrorBoxAndNothingElse) {
    Application& a = StartOk();
    ClickTag(*a.monitor()->canvas(), "PERF_BUTTON");
    const auto shown = dialogs.History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "error");
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(a.monitor()->isVisible());
}

TEST_F(MonitorTest, HelpPrefersTheUsersLocale) {
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    std::filesystem::create_directories("help/de_DE");
    std::ofstream("help/de_DE/Orvane_(R)_Halvoria.html") << "<html></html>\n";
    Application& a = StartOk();
    ClickTag(*a.monitor()->canvas(), "HELP_BUTTON");
    ASSERT_TRUE(WaitFor([&] { return Launched().size() == 1; }));
    EXPECT_EQ(Launched()[0].back(), "help/de_DE/Orvane_(R)_Halvoria.html");

    // Without the German file the general one is opened.
    std::filesystem::remove("help/de_DE/Orvane_(R)_Halvoria.html");
    ClickTag(*a.monitor()->canvas(), "HELP_BUTTON");
    ASSERT_TRUE(WaitFor([&] { return Launched().size() == 2; }));
    EXPECT_EQ(Launched()[1].back(), "help/Orvane_(R)_Halvoria.html");
    ::unsetenv("LC_ALL");
}

TEST_F(MonitorTest, TheStressTestStartsFromItsRegistryLocation) {
    const std::string folder = workDir() + "/stress";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/StressTest.exe") << "installed\n";
    registry().CreateKey("SOFTWARE\\PassMark\\StressTest");
    registry().SetValue("SOFTWARE\\PassMark\\StressTest", "Location", folder + "/");
    Application& a = StartOk();
    ClickTag(*a.monitor()->canvas(), "BURNIN_BUTTON");
    ASSERT_TRUE(WaitFor([&] { return Launched().size() == 1; }));
    EXPECT_EQ(Launched()[0], std::vector<std::string>{folder + "/StressTest.exe"});
    EXPECT_TRUE(dialogs.History().empty());
}

} // namespace
} // namespace qmon::app::testing
