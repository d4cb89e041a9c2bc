#include "host/hwmon/chips.h"

#include "tests/support/test_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using qmon::host::HwmonChip;
using qmon::host::ListHwmonChips;
using qmon::testing::TestDir;

const std::string kTrees = QMON_HOST_TREES;

std::vector<std::string> Keys(const std::vector<HwmonChip>& chips) {
    std::vector<std::string> keys;
    for (const HwmonChip& chip : chips) {
        keys.push_back(chip.key);
    }
    return keys;
}

TEST(HwmonChips, KeysNameTheDeviceInEveryRecordedTree) {
    const std::string nvme = "nvme@/sys/devices/pci0000:00/0000:00:1d.0/0000:02:00.0/nvme/nvme0";
    const std::string acpitz = "acpitz@/sys/devices/virtual/thermal/thermal_zone0";
    struct Case {
        const char* tree;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"nct6798-coretemp",
         {acpitz, "coretemp@/sys/devices/platform/coretemp.0",
          "nct6798@/sys/devices/platform/nct6775.656", nvme}},
        // The same machine after a boot that numbered its chips in another order.
        {"nct6798-coretemp-shuffled",
         {acpitz, "coretemp@/sys/devices/platform/coretemp.0",
          "nct6798@/sys/devices/platform/nct6775.656", nvme}},
        {"nct6798-coretemp-vanished", {acpitz, "nct6798@/sys/devices/platform/nct6775.656", nvme}},
        {"k10temp-amdgpu",
         {"amdgpu@/sys/devices/pci0000:00/0000:00:03.1/0000:09:00.0",
          "k10temp@/sys/devices/pci0000:00/0000:00:18.3"}},
        {"thinkpad-laptop",
         {acpitz, "coretemp@/sys/devices/platform/coretemp.0",
          "thinkpad@/sys/devices/platform/thinkpad_hwmon"}},
        {"it8728-nolabels",
         {"it8728@/sys/devices/platform/it87.2608",
          "zenpower@/sys/devices/pci0000:00/0000:00:18.3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        const std::string root = kTrees + "/" + c.tree;
        const auto chips = ListHwmonChips(root);
        EXPECT_EQ(Keys(chips), c.keys);
        for (const HwmonChip& chip : chips) {
            EXPECT_EQ(chip.key.substr(0, chip.key.find('@')), chip.name);
            // The directory is the chip's own: its name file is there, inside the root.
            EXPECT_EQ(chip.dir.rfind(fs::canonical(root).string() + "/sys/class/hwmon/hwmon", 0),
                      0u)
                << chip.dir;
            EXPECT_TRUE(fs::exists(chip.dir + "/name")) << chip.dir;
        }
    }
}

TEST(HwmonChips, ADirectoryMovedBetweenBootsKeepsItsKeyAndFollowsTheNumber) {
    const auto before = ListHwmonChips(kTrees + "/nct6798-coretemp");
    const auto after = ListHwmonChips(kTrees + "/nct6798-coretemp-shuffled");
    ASSERT_EQ(Keys(before), Keys(after));
    // coretemp was hwmon1 and is hwmon3 after the shuffle: the directory follows it.
    EXPECT_EQ(fs::path(before[1].dir).filename(), "hwmon1");
    EXPECT_EQ(fs::path(after[1].dir).filename(), "hwmon3");
}

// A small tree built by hand: one hwmon entry per case of an odd or broken entry.
class HandMadeTree : public ::testing::Test {
protected:
    void AddChip(const std::string& device, int number, const std::string& name,
                 bool device_link = true) {
        const std::string chip_dir = device + "/hwmon/hwmon" + std::to_string(number);
        if (!name.empty()) {
            dir_.Write(chip_dir + "/name", name + "\n");
        } else {
            fs::create_directories(dir_.path() / chip_dir);
        }
        if (device_link) {
            fs::create_directory_symlink("../..", dir_.path() / chip_dir / "device");
        }
        Link(number, "../../../" + chip_dir);
    }
    void Link(int number, const std::string& target) {
        fs::create_directories(dir_.path() / "sys/class/hwmon");
        fs::create_directory_symlink(target, dir_.path() / "sys/class/hwmon" /
                                                 ("hwmon" + std::to_string(number)));
    }
    TestDir dir_;
};

TEST_F(HandMadeTree, TwinsGetNumberedAndBrokenEntriesAreLeftOut) {
    // Two chips of one device with one name (a driver that registers twice).
    AddChip("sys/devices/platform/twin.0", 0, "twin");
    AddChip("sys/devices/platform/twin.0", 5, "twin");
    AddChip("sys/devices/platform/twin.0", 2, "twin");
    // No device link: the chip's own directory stands in for the device.
    AddChip("sys/devices/virtual", 3, "lonely", false);
    // No name file, a name with a blank, a link to nowhere, a link out of the tree.
    AddChip("sys/devices/platform/nameless.0", 4, "");
    AddChip("sys/devices/platform/blank.0", 6, "two words");
    Link(7, "../../devices/platform/gone/hwmon/hwmon7");
    TestDir outside;
    outside.Write("hwmon8/name", "escaped\n");
    Link(8, outside.str() + "/hwmon8");

    const auto chips = ListHwmonChips(dir_.str());
    const std::string twin = "twin@/sys/devices/platform/twin.0";
    ASSERT_EQ(Keys(chips), (std::vector<std::string>{"lonely@/sys/devices/virtual/hwmon/hwmon3",
                                                     twin, twin + "#2", twin + "#3"}));
    // Twins are ordered by their directories, so the numbering is the same on every listing.
    EXPECT_EQ(fs::path(chips[1].dir).filename(), "hwmon0");
    EXPECT_EQ(fs::path(chips[2].dir).filename(), "hwmon2");
    EXPECT_EQ(fs::path(chips[3].dir).filename(), "hwmon5");
}

TEST(HwmonChips, ARootWithoutHwmonHasNoChips) {
    TestDir empty;
    EXPECT_TRUE(ListHwmonChips(empty.str()).empty());
    EXPECT_TRUE(ListHwmonChips(empty.str() + "/does-not-exist").empty());
}

} // namespace
