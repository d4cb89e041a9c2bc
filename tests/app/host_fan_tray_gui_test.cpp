// The fan tray on the host board over a recorded machine, its fans written through the real
// qmon-helper on a private bus: each face shows the mode of its own output, the system
// buttons light only a mode every system output is in, and a click switches every system
// output or none, as the tree shows.

#include "app_harness.h"
#include "tests/helper/helper_harness.h"

#include "ui/button.h"
#include "ui/gauge.h"
#include "windows/fan_tray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace qmon::app::testing {
namespace {

using helper::testing::HelperWorld;
using helper::testing::Polkit;

// The desktop tree's board chip: the processor fan is pwm2 (automatic mode 5), the tray's
// fan 3 is pwm1 (automatic mode 5) and its fan 1 is pwm3 (manual).
struct SystemOutput {
    const char* enable; // pwmN_enable
    int face;           // the tray's control
};
constexpr SystemOutput kPwm1{"pwm1_enable", 3};
constexpr SystemOutput kPwm3{"pwm3_enable", 1};

bool Automatic(const std::string& enable) {
    return enable.size() == 1 && enable[0] >= '2' && enable[0] <= '5';
}

class HostFanTrayTest : public AppHarness {
protected:
    void TearDown() override {
        app.reset(); // gives the outputs back while the helper still serves
        world.reset();
        ::unsetenv("QMON_HELPER_BUS_ADDRESS");
        AppHarness::TearDown();
    }

    // A fresh machine whose system outputs start in these modes, with the helper serving it.
    HelperWorld& NewWorld(const std::string& pwm1_enable, const std::string& pwm3_enable) {
        app.reset();
        world.reset();
        world.emplace(Polkit::Allows);
        world->SetAttribute(kPwm1.enable, pwm1_enable);
        world->SetAttribute(kPwm3.enable, pwm3_enable);
        // Zone B has no high limit in the recording; without one the thermal guard rightly
        // hands every system fan held by hand back to the chip.
        world->SetAttribute("temp3_max", "80000");
        world->StartHelper();
        return *world;
    }

    windows::FanTray& StartTray() {
        ::setenv("QMON_SYSROOT", world->Root().c_str(), 1);
        ::setenv("QMON_HELPER_BUS_ADDRESS", world->Address().c_str(), 1);
        chosenBoard = components::Board::kHost;
        windows::FanTray& tray = *StartOk().fanTray();
        EXPECT_FALSE(tray.fansLocked()) << "the helper offers the outputs";
        return tray;
    }

    // The system button shown lit, or "" for none.
    static std::string Lit(windows::FanTray& tray) {
        std::string lit;
        for (const char* key : {"AUTO_SYSTEM_BUTTON", "MANUAL_SYSTEM_BUTTON"}) {
            if (tray.button(key)->currentstate() == ui::ButtonState::active) {
                lit += key;
            }
        }
        return lit;
    }

    // The look of each system output's face against the mode its output holds.
    void ExpectFacesShowTheTree(windows::FanTray& tray) {
        for (const SystemOutput& output : {kPwm1, kPwm3}) {
            SCOPED_TRACE(output.enable);
            ASSERT_TRUE(tray.present(output.face));
            const bool manual = world->Attribute(output.enable) == "1";
            EXPECT_EQ(tray.control(output.face)->State().imgSelect, manual ? "norm" : "alt");
        }
    }

    std::optional<HelperWorld> world;
};

TEST_F(HostFanTrayTest, TheButtonsAndFacesShowTheModesTheOutputsHold) {
    const struct {
        const char* what;
        const char* pwm1;
        const char* pwm3;
        const char* lit;
    } cases[] = {
        {"both automatic", "5", "5", "AUTO_SYSTEM_BUTTON"},
        {"both manual", "1", "1", "MANUAL_SYSTEM_BUTTON"},
        {"one of each, as recorded", "5", "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewWorld(c.pwm1, c.pwm3);
        windows::FanTray& tray = StartTray();
        EXPECT_EQ(Lit(tray), c.lit);
        ExpectFacesShowTheTree(tray);
    }
}

// With the outputs in different modes, MANUAL takes every system output manual and AUTO
// gives every one to the chip; the processor fan's output is never touched.
TEST_F(HostFanTrayTest, InAMixedGroupEachButtonSwitchesEverySystemOutput) {
    HelperWorld& tree = NewWorld("5", "1");
    windows::FanTray& tray = StartTray();
    ASSERT_EQ(Lit(tray), "");
    GrabForPeople(tray, "host-fantray-mixed");

    ClickTag(*tray.canvas(), "MANUAL_SYSTEM_BUTTON");
    EXPECT_EQ(tree.Attribute(kPwm1.enable), "1");
    EXPECT_EQ(tree.Attribute(kPwm3.enable), "1");
    EXPECT_EQ(tree.Attribute("pwm1"), "128") << "the duty it ran at";
    EXPECT_EQ(Lit(tray), "MANUAL_SYSTEM_BUTTON");
    ExpectFacesShowTheTree(tray);

    ClickTag(*tray.canvas(), "AUTO_SYSTEM_BUTTON");
    EXPECT_TRUE(Automatic(tree.Attribute(kPwm1.enable))) << tree.Attribute(kPwm1.enable);
    EXPECT_TRUE(Automatic(tree.Attribute(kPwm3.enable))) << tree.Attribute(kPwm3.enable);
    EXPECT_EQ(Lit(tray), "AUTO_SYSTEM_BUTTON");
    ExpectFacesShowTheTree(tray);
    EXPECT_EQ(tree.Attribute("pwm2_enable"), "5");
}

// An output that refuses the change leaves the group as it was: the one switched before it
// goes back to the chip, and the buttons still light neither mode.
TEST_F(HostFanTrayTest, AMixedGroupThatCannotAllGoManualStaysAsItWas) {
    HelperWorld& tree = NewWorld("5", "1");
    ::chmod((tree.ChipDir() + "/pwm3_enable").c_str(), 0444);
    windows::FanTray& tray = StartTray();
    const std::size_t shown = dialogs.History().size();

    ClickTag(*tray.canvas(), "MANUAL_SYSTEM_BUTTON");
    EXPECT_EQ(tree.Attribute(kPwm1.enable), "5");
    EXPECT_EQ(tree.Attribute(kPwm3.enable), "1");
    EXPECT_EQ(tree.Attribute("pwm1"), "128");
    EXPECT_EQ(Lit(tray), "");
    ExpectFacesShowTheTree(tray);
    EXPECT_EQ(dialogs.History().size(), shown + 1) << "the refusal is told once";
}

} // namespace
} // namespace qmon::app::testing
