#include "host/sensors/live_readings.h"

#include "tests/support/test_dir.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace qmon::host;
using qmon::testing::TestDir;

const std::string kTrees = QMON_HOST_TREES;

// Replaces the machine under `root` with a recorded tree, links kept as links.
void Install(const TestDir& root, const std::string& tree) {
    fs::remove_all(root.path() / "sys");
    fs::copy(kTrees + "/" + tree + "/sys", root.path() / "sys",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

std::size_t ProcessorReading(const SensorTable& table) {
    const SensorEntry* e = table.Find(kTypeTemperature, 0);
    EXPECT_TRUE(e != nullptr && e->id == kIdProcessor);
    return e->reading;
}

TEST(LiveReadings, AChipThatGoesIsFoundAgainByItsKeyInItsNewDirectory) {
    TestDir root;
    Install(root, "nct6798-coretemp");
    LiveReadings live(root.str(), BuildSensorTable(ListHwmonChips(root.str()), {}),
                      std::chrono::milliseconds(0));
    const std::size_t processor = ProcessorReading(live.Table());
    live.Update();
    EXPECT_EQ(live.Value(processor), 42.0);
    EXPECT_EQ(fs::path(live.ChipDirectory(processor)).filename(), "hwmon1");

    // The processor's chip is gone (its driver unloaded): no value, nothing else lost.
    Install(root, "nct6798-coretemp-vanished");
    live.Update();
    EXPECT_EQ(live.Value(processor), std::nullopt);
    EXPECT_EQ(live.ChipDirectory(processor), "");
    const SensorEntry* zone_a = live.Table().Find(kTypeTemperature, 1);
    ASSERT_TRUE(zone_a != nullptr && zone_a->id == kIdZoneA);
    EXPECT_EQ(live.Value(zone_a->reading), 33.0);

    // It comes back as hwmon3, and the board chip now sits where it was: every reading
    // follows its own chip, none reads another's file.
    Install(root, "nct6798-coretemp-shuffled");
    fs::path tctl = root.path() / "sys/devices/platform/coretemp.0/hwmon/hwmon3/temp1_input";
    std::ofstream(tctl) << "57000\n";
    live.Update();
    EXPECT_EQ(live.Value(processor), 57.0);
    EXPECT_EQ(fs::path(live.ChipDirectory(processor)).filename(), "hwmon3");
    EXPECT_EQ(live.Value(zone_a->reading), 33.0);
    EXPECT_EQ(fs::path(live.ChipDirectory(zone_a->reading)).filename(), "hwmon1");
}

TEST(LiveReadings, ValuesAreRangeCheckedAndUnreadableFilesHaveNone) {
    TestDir root;
    Install(root, "nct6798-coretemp");
    LiveReadings live(root.str(), BuildSensorTable(ListHwmonChips(root.str()), {}),
                      std::chrono::milliseconds(0));
    const std::size_t processor = ProcessorReading(live.Table());
    const fs::path input = root.path() / "sys/devices/platform/coretemp.0/hwmon/hwmon1/temp1_input";
    struct Case {
        const char* content; // nullptr: the file is gone
        std::optional<double> value;
    };
    const Case cases[] = {
        {"45500\n", 45.5},         {"0\n", std::nullopt},    {"-273150\n", std::nullopt},
        {"-128000", std::nullopt}, {"150001", std::nullopt}, {"-5000", -5.0},
        {"", std::nullopt},        {"4x\n", std::nullopt},   {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content == nullptr ? "(missing)" : c.content);
        fs::remove(input);
        if (c.content != nullptr) {
            std::ofstream(input) << c.content;
        }
        live.Update();
        EXPECT_EQ(live.Value(processor), c.value);
    }
    // Thresholds as the chip holds them: nvme's minimum of -273.15 °C is no threshold.
    const auto& readings = live.Table().readings;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (readings[i].chip_name == "nvme" && readings[i].channel == 1) {
            EXPECT_EQ(live.High(i), 84.85);
            EXPECT_EQ(live.Low(i), std::nullopt);
        }
    }
}

} // namespace
