// The host board's fan controller (Vornix.so, loaded as the program loads it) over a copy of
// a recorded tree, writing through the real qmon-helper on a private bus: what it sets reaches
// the tree's pwmN_enable and pwmN and is reported at once as the tree holds it; without the
// helper or its authorisation nothing in the tree changes and the fans are locked; unloading
// the library gives every output back.

#include "components/component_apis.h"
#include "components/component_status.h"
#include "helper_harness.h"
#include "platform/dynamic_library.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

namespace qmon::helper::testing {
namespace {

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The files whose value differs between two snapshots of the tree (sysfs ignores a final
// newline), with both values.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, text] : after) {
        const auto it = before.find(path);
        if (it == before.end() || Trimmed(it->second) != Trimmed(text)) {
            changed.push_back(path + ": " + (it == before.end() ? "(new)" : Trimmed(it->second)) +
                              " -> " + Trimmed(text));
        }
    }
    for (const auto& [path, text] : before) {
        if (after.count(path) == 0) {
            changed.push_back(path + ": gone");
        }
    }
    return changed;
}

// On the desktop tree the controller's fan 0 is pwm2 (automatic mode 5, duty 153), fan 1 is
// pwm1 (mode 5, duty 128) and fan 2 is pwm3 (manual, duty 102).
constexpr std::int32_t kFan1 = 1;

// The host board's fan controller over the world's tree, talking to the helper on `address`;
// unloaded when the object goes.
class HostFans {
public:
    HostFans(const HelperWorld& world, const std::string& address) {
        ::setenv("QMON_SYSROOT", world.Root().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", world.Root().c_str(), 1);
        ::setenv("QMON_HELPER_BUS_ADDRESS", address.c_str(), 1);
        lib_.emplace(platform::DynamicLibrary::Load(
            std::string(QMON_HOST_COMPONENT_DIR) + "/Vornix", QMON_COMPONENT_INTERFACE_VERSION));
        api = components::VornixApi::Bind(*lib_);
        message_ = lib_->Function<GetFanControlMessageFn>("GetFanControlMessage");
    }
    ~HostFans() {
        Unload();
        ::unsetenv("QMON_SYSROOT");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("QMON_HELPER_BUS_ADDRESS");
    }
    HostFans(const HostFans&) = delete;
    HostFans& operator=(const HostFans&) = delete;

    void Unload() { lib_.reset(); }

    std::int32_t Lock() const {
        std::int32_t flag = -1;
        EXPECT_EQ(api.GetLock(&flag), 0);
        return flag;
    }
    int Duty(std::int32_t fan) const {
        std::uint8_t duty = 0;
        return api.GetCurrentPwmDuty(fan, &duty) == 0 ? duty : -1;
    }
    int Manual(std::int32_t fan) const {
        std::int32_t flag = -1;
        return api.GetManualMode(fan, &flag) == 0 ? flag : -1;
    }
    std::string Message() const {
        char text[512];
        EXPECT_NE(message_, nullptr);
        return message_ != nullptr && message_(text, sizeof text) == 0 ? text : "(none)";
    }

    components::VornixApi api;

private:
    std::optional<platform::DynamicLibrary> lib_;
    GetFanControlMessageFn message_ = nullptr;
};

TEST(HostFanControl, ManualAndDutyReachTheTreeAndAreReadBackAsItHoldsThem) {
    HelperWorld world(Polkit::Allows);
    world.StartHelper();
    const auto before = world.SysSnapshot();
    HostFans fans(world, world.Address());
    EXPECT_EQ(fans.Lock(), 0);

    // A duty while the chip is in control waits for manual mode; the tree is untouched.
    EXPECT_EQ(fans.api.SetCurrentPwmDuty(kFan1, 200), 0) << fans.Message();
    EXPECT_EQ(world.Attribute("pwm1_enable"), "5");
    EXPECT_EQ(world.Attribute("pwm1"), "128");
    EXPECT_EQ(fans.Manual(kFan1), 0);

    EXPECT_EQ(fans.api.SetManualMode(kFan1, 1), 0) << fans.Message();
    EXPECT_EQ(world.Attribute("pwm1_enable"), "1");
    EXPECT_EQ(world.Attribute("pwm1"), "200");
    EXPECT_EQ(fans.Manual(kFan1), 1);
    EXPECT_EQ(fans.Duty(kFan1), 200);

    // What is reported is what the chip took: the helper raises a duty below its minimum.
    struct Step {
        std::uint8_t asked;
        const char* tree;
        int reported;
    };
    for (const Step& s : {Step{90, "90", 90}, Step{20, "77", 77}, Step{255, "255", 255}}) {
        SCOPED_TRACE(int(s.asked));
        EXPECT_EQ(fans.api.SetCurrentPwmDuty(kFan1, s.asked), 0) << fans.Message();
        EXPECT_EQ(world.Attribute("pwm1"), s.tree);
        EXPECT_EQ(fans.Duty(kFan1), s.reported);
    }

    EXPECT_EQ(fans.api.SetManualMode(kFan1, 0), 0) << fans.Message();
    EXPECT_EQ(world.Attribute("pwm1_enable"), "5");
    EXPECT_EQ(fans.Manual(kFan1), 0);
    // The processor fan (pwm2) too, left in manual mode for the unload below.
    EXPECT_EQ(fans.api.SetManualMode(0, 1), 0) << fans.Message();
    EXPECT_EQ(world.Attribute("pwm2_enable"), "1");
    EXPECT_EQ(fans.Message(), "");

    // The library's end releases every output: the tree is as it was found.
    fans.Unload();
    EXPECT_EQ(Changed(before, world.SysSnapshot()), std::vector<std::string>{});
    EXPECT_EQ(world.Attribute("pwm2_enable"), "5");
    EXPECT_EQ(world.Attribute("pwm2"), "153");
}

// A helper that was killed and started again (it put the output back from its saved file)
// no longer knows the library's lease: the next change claims the output afresh.
TEST(HostFanControl, AfterTheHelperRestartedTheNextChangeClaimsTheOutputAgain) {
    HelperWorld world(Polkit::Allows);
    world.StartHelper();
    const auto before = world.SysSnapshot();
    HostFans fans(world, world.Address());
    ASSERT_EQ(fans.api.SetManualMode(kFan1, 1), 0) << fans.Message();
    ASSERT_EQ(world.Attribute("pwm1_enable"), "1");

    world.Helper().Signal(SIGKILL);
    ASSERT_TRUE(world.Helper().Wait().has_value());
    world.StartHelper();
    ASSERT_TRUE(WaitUntil([&] { return world.Attribute("pwm1_enable") == "5"; }));
    // The new helper answers on the bus.
    ASSERT_TRUE(WaitUntil([&] { return !Client(world.Address()).ListOutputs().empty(); }));

    EXPECT_EQ(fans.api.SetManualMode(kFan1, 1), 0) << fans.Message();
    EXPECT_EQ(world.Attribute("pwm1_enable"), "1");
    EXPECT_EQ(fans.Manual(kFan1), 1);
    fans.Unload();
    EXPECT_EQ(Changed(before, world.SysSnapshot()), std::vector<std::string>{});
}

// Each way fan control can be unavailable: every change refused with a reason, the tree as it
// was, the fans locked.
TEST(HostFanControl, WithoutTheHelperOrItsAuthorisationNothingChangesAndTheFansAreLocked) {
    struct Case {
        const char* name;
        Polkit polkit;
        bool helper;
        bool bus;
        bool locked_before_a_change; // a refusal by polkit is only known once asked
        const char* reason;
    };
    const Case cases[] = {
        {"no bus", Polkit::Allows, false, false, true, "cannot be reached"},
        {"no helper on the bus", Polkit::Allows, false, true, true, "cannot be reached"},
        {"polkit denies", Polkit::Denies, true, true, false, "not allowed"},
        {"no polkit", Polkit::Absent, true, true, false, "not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelperWorld world(c.polkit);
        if (c.helper) {
            world.StartHelper();
        }
        const auto before = world.SysSnapshot();
        HostFans fans(world, c.bus ? world.Address() : "unix:path=" + world.Root() + "/no-bus");
        EXPECT_EQ(fans.Lock(), c.locked_before_a_change ? 1 : 0);
        for (std::int32_t fan = 0; fan < 3; ++fan) {
            EXPECT_EQ(fans.api.SetManualMode(fan, 1), QMON_STATUS_NOT_PERMITTED);
            EXPECT_EQ(fans.api.SetCurrentPwmDuty(fan, 200), QMON_STATUS_NOT_PERMITTED);
            EXPECT_EQ(fans.api.SetManualMode(fan, 0), QMON_STATUS_NOT_PERMITTED);
        }
        EXPECT_NE(fans.Message().find(c.reason), std::string::npos) << fans.Message();
        EXPECT_EQ(fans.Lock(), 1);
        EXPECT_EQ(fans.Manual(kFan1), 0);
        EXPECT_EQ(fans.Duty(kFan1), 128);
        fans.Unload();
        EXPECT_EQ(Changed(before, world.SysSnapshot()), std::vector<std::string>{});
    }
}

// Under a test root without a named bus the system bus's helper is never asked: it would
// write the real machine's fans.
TEST(HostFanControl, ATestRootWithoutAHelperBusNeverReachesTheSystemBus) {
    HelperWorld world(Polkit::Allows);
    world.StartHelper();
    const auto before = world.SysSnapshot();
    HostFans fans(world, "");
    EXPECT_EQ(fans.Lock(), 1);
    EXPECT_EQ(fans.api.SetManualMode(kFan1, 1), QMON_STATUS_NOT_PERMITTED);
    EXPECT_NE(fans.Message().find("QMON_HELPER_BUS_ADDRESS"), std::string::npos) << fans.Message();
    fans.Unload();
    EXPECT_EQ(Changed(before, world.SysSnapshot()), std::vector<std::string>{});
}

} // namespace
} // namespace qmon::helper::testing
