// The program on the host board over a recorded machine: it starts monitor-only, shows the
// machine's processor temperature, offers no save and shows the fans read-only.

#include "app_harness.h"
#include "ui_test_support.h"

#include "ui/canvas.h"
#include "ui/gauge.h"
#include "ui/simple_widgets.h"
#include "ui/skin_file.h"
#include "windows/fan_tray.h"
#include "windows/monitor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qmon::app::testing {
namespace {

namespace fs = std::filesystem;

class HostBoardTest : public AppHarness {
protected:
    // Points the host board at a copy of a recorded tree (its links stay links).
    void UseTree(const std::string& name) {
        const fs::path tree = fs::path(workDir()) / "tree";
        fs::copy(fs::path(QMON_SOURCE_DIR) / "tests/host/trees" / name, tree,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        ::setenv("QMON_SYSROOT", tree.c_str(), 1);
        chosenBoard = components::Board::kHost;
    }
    // Gives the host board a user file host.conf with `text`.
    void UseHostConf(const std::string& text) {
        const fs::path config = fs::path(workDir()) / "config";
        fs::create_directories(config / "qmon");
        std::ofstream(config / "qmon/host.conf") << text;
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        AppHarness::TearDown();
    }
};

TEST_F(HostBoardTest, StartsMonitorOnlyAndShowsTheMachinesProcessorTemperature) {
    UseTree("nct6798-coretemp"); // coretemp "Package id 0" reads 42 °C
    Application& a = StartOk();
    EXPECT_FALSE(a.engine().traits().firmwareSetup);
    ui::Gauge* cpu = a.monitor()->cpuGauge();
    ASSERT_TRUE(
        WaitFor([&] { return !cpu->State().stale && cpu->State().value.Real() > 0; }, 3000));
    EXPECT_EQ(cpu->State().value.Real(), 42);
    ASSERT_TRUE(cpu->ShownText().has_value());
    EXPECT_EQ(cpu->ShownText()->rfind("42", 0), 0u) << *cpu->ShownText();

    // No save, tuning or preset anywhere; the note says why.
    for (const char* section : {"TuneTab", "Monitor"}) {
        SCOPED_TRACE(section);
        EXPECT_NE(WidgetTagged(a, section, "MONITOR_ONLY_STR"), nullptr);
    }
    for (const auto& [section, tag] :
         {std::pair{"TuneTab", "SAVE_REBOOT_BTN"}, std::pair{"TuneTab", "SAVE_CANCEL_CHANGES_BTN"},
          std::pair{"TuneTab", "CPU_TAB"}, std::pair{"Monitor", "PRESET_ONE_BUTTON"},
          std::pair{"Monitor", "FSB_GAUGE"}, std::pair{"PreferenceTab", "REDETECT_FANS_BTN"}}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(WidgetTagged(a, section, tag), nullptr);
    }
    EXPECT_EQ(a.engine().AllowSave(), 0);

    // The fan controller reports its fans locked: every fan face is read-only and says so.
    windows::FanTray& tray = *a.fanTray();
    EXPECT_TRUE(tray.fansLocked());
    EXPECT_NE(WidgetTagged(a, "FanTray", "FANS_LOCKED_STR"), nullptr);
    int shown = 0;
    for (int i = 0; i < 4; ++i) {
        if (tray.present(i)) {
            ++shown;
            EXPECT_EQ(dynamic_cast<ui::SliderGauge*>(tray.control(i)), nullptr) << "fan " << i;
        }
    }
    EXPECT_GT(shown, 0) << "the tree's board chip has fans";

    // The processor's clock comes from the tree's cpufreq or /proc/cpuinfo.
    EXPECT_GT(a.monitor()->GetProcessorFreq(), 0);

    // Nothing went wrong on the way: the log holds the start line only.
    EXPECT_EQ(LogLines().size(), 1u) << ::testing::PrintToString(LogLines());
}

// The gauge measures the tree's memory in use (MemTotal - MemAvailable of its meminfo)
// against the tree's MemTotal: the bar on the screen is that share of its length.
TEST_F(HostBoardTest, TheMemoryGaugeShowsTheMachinesMemory) {
    UseTree("nct6798-coretemp"); // MemTotal 16314648 kB, MemAvailable 11873204 kB
    const long long total = 16314648 / 1024;
    const long long used = total - 11873204 / 1024;
    Application& a = StartOk();
    auto* memory = dynamic_cast<ui::Gauge*>(WidgetTagged(a, "Monitor", "MEM_USAGE_GAUGE"));
    ASSERT_NE(memory, nullptr);
    ASSERT_TRUE(WaitFor([&] { return memory->State().value.Real() > 0; }, 3000));
    EXPECT_EQ(memory->State().value.Real(), used);

    const ui::IniFile skin(0, "QMON.cfg", "en_US");
    const QImage bar = skin.get_image("Monitor", "STATUS_GAUGE_BAR").front().Image();
    const ui::WidgetEntry entry = skin.ParseVarList("Monitor", "MEM_USAGE_GAUGE");
    const int barY = entry.GetPoint("anchor").y + entry.GetPoint("barPos").y;
    ui::Canvas& canvas = *a.monitor()->canvas();
    canvas.Flush();
    int shown = 0;
    for (int id : memory->ForegroundItems()) {
        const auto info = canvas.Info(id);
        if (info && info->kind == ui::ItemKind::Image && static_cast<int>(info->y) == barY) {
            shown += static_cast<int>(info->width);
        }
    }
    EXPECT_EQ(shown, bar.width() * used / total);
}

// The temperature gauges carry the names the host board gives its readings: the chip's label,
// or the user's name for the reading from host.conf.
TEST_F(HostBoardTest, TheGaugesCarryTheSensorsNames) {
    UseTree("nct6798-coretemp");
    UseHostConf("name nct6798@/sys/devices/platform/nct6775.656 temp1 = Case front\n"
                "name nct6798@/sys/devices/platform/nct6775.656 temp3 = "
                "Radiator outlet behind the front panel\n");
    Application& a = StartOk();
    const std::pair<const char*, const char*> names[] = {
        {"CPU_ZONE_TEMP_NAME", "Package id 0"}, // the chip's label
        {"ZONE_A_TEMP_NAME", "Case front"},     // SYSTIN, named by the user
        {"ZONE_B_TEMP_NAME", "Radiator outlet behind the f\u2026"},
    };
    for (const auto& [key, name] : names) {
        SCOPED_TRACE(key);
        auto* text = dynamic_cast<ui::TextString*>(WidgetTagged(a, "Monitor", key));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text(), name);
    }
}

// The fan tray's faces carry the names the host board gives the fan outputs: the user's name
// from host.conf, else the chip's channel; a long name is cut shorter than on a gauge,
// before the face's mode badge. A face without a fan has none.
TEST_F(HostBoardTest, TheFanFacesCarryTheFansNames) {
    UseTree("nct6798-coretemp"); // the processor fan is pwm2, fan 1 is pwm3, fan 3 is pwm1
    UseHostConf("name nct6798@/sys/devices/platform/nct6775.656 pwm2 = Pump\n"
                "name nct6798@/sys/devices/platform/nct6775.656 pwm3 = "
                "Front intake fans behind the dust filter\n");
    Application& a = StartOk();
    windows::FanTray& tray = *a.fanTray();
    const struct {
        int face;
        const char* group;
        const char* name; // null: no fan, no name
    } faces[] = {
        {0, "CPU_FAN", "Pump"},
        {1, "FAN1", "Front intake fans \u2026"},
        {2, "FAN2", nullptr},
        {3, "FAN3", "pwm1"},
    };
    for (const auto& f : faces) {
        SCOPED_TRACE(f.group);
        auto* text = dynamic_cast<ui::TextString*>(
            WidgetTagged(a, "FanTray", std::string(f.group) + "_NAME"));
        if (f.name == nullptr) {
            EXPECT_FALSE(tray.present(f.face));
            EXPECT_EQ(text, nullptr);
            EXPECT_EQ(tray.control(f.face),
                      WidgetTagged(a, "FanTray", std::string(f.group) + "_DISABLED_SLIDER"));
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text(), f.name);
        // The face under the name has no caption of its own.
        EXPECT_EQ(tray.control(f.face),
                  WidgetTagged(a, "FanTray", std::string(f.group) + "_NAMED_LOCKED_SLIDER"));
    }
}

TEST_F(HostBoardTest, AMachineWithoutSensorsStartsAndSaysSo) {
    const fs::path empty = fs::path(workDir()) / "empty";
    fs::create_directories(empty / "sys/class/hwmon");
    ::setenv("QMON_SYSROOT", empty.c_str(), 1);
    chosenBoard = components::Board::kHost;
    Application& a = StartOk();
    EXPECT_FALSE(a.engine().traits().firmwareSetup);
    EXPECT_TRUE(a.monitor()->cpuGauge()->State().stale);
    bool told = false;
    for (const std::string& line : LogLines()) {
        told = told || line.find("no sensors found") != std::string::npos;
    }
    EXPECT_TRUE(told) << ::testing::PrintToString(LogLines());
}

} // namespace
} // namespace qmon::app::testing
