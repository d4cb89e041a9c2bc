// The host board's fan writer against the real qmon-helper on a private bus, over a copy of a
// recorded tree, with faults put between the two: a duty the chip refuses while an output
// goes manual never leaves it in manual mode, even when handing it back to the chip's control
// fails too, and the caller is told.

#include "components/component_status.h"
#include "helper/client/helper_client.h"
#include "helper_harness.h"
#include "host/components/fan_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qmon::helper::testing {
namespace {

// The real client, except that it can be made to lose every switch back to automatic mode.
class FaultyCalls final : public HelperCalls {
public:
    FaultyCalls(const std::string& address, const bool& refuse_auto)
        : real_(address), refuse_auto_(refuse_auto) {}

    ClientResult Claim(const std::string& chip, unsigned channel) override {
        return real_.Claim(chip, channel);
    }
    ClientResult SetDuty(const std::string& chip, unsigned channel, unsigned duty) override {
        return real_.SetDuty(chip, channel, duty);
    }
    ClientResult SetMode(const std::string& chip, unsigned channel, bool manual) override {
        if (!manual && refuse_auto_) {
            return {"org.freedesktop.DBus.Error.NoReply", "the answer was lost"};
        }
        return real_.SetMode(chip, channel, manual);
    }
    ClientResult Release(const std::string& chip, unsigned channel) override {
        return real_.Release(chip, channel);
    }
    bool Holds(const std::string& chip, unsigned channel) override {
        return real_.Holds(chip, channel);
    }
    ClientResult ListOutputs(std::vector<ListedOutput>& outputs) override {
        return real_.ListOutputs(outputs);
    }
    std::vector<std::string> TakeNotices() override { return real_.TakeNotices(); }

private:
    HelperClient real_;
    const bool& refuse_auto_;
};

// pwm1 of the desktop tree runs in the chip's automatic mode 5 at duty 128. A duty asked for
// then is kept for the switch to manual; the chip refuses it (pwm1 read-only), so the output
// must end under the chip's control again.
TEST(FanWriter, AnOutputWhoseDutyIsRefusedOnTheWayToManualEndsUnderTheChipsControl) {
    const struct {
        const char* what;
        bool put_back_fails;
        const char* told;
    } cases[] = {
        {"switched back", false, "duty could not be written"},
        {"switching back fails too", true, "could not be handed back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HelperWorld world(Polkit::Allows);
        world.StartHelper();
        bool refuse_auto = false;
        host::FanWriter writer(world.Address(), [&](const std::string& address) {
            return std::make_unique<FaultyCalls>(address, refuse_auto);
        });
        const host::FanOutput pwm1{world.ChipKey(), 1};
        ASSERT_EQ(writer.WriteDuty(pwm1, 200), 0) << writer.Message();
        ASSERT_EQ(world.Attribute("pwm1_enable"), "5");

        ::chmod((world.ChipDir() + "/pwm1").c_str(), 0444);
        refuse_auto = c.put_back_fails;
        EXPECT_EQ(writer.WriteMode(pwm1, true), QMON_STATUS_NOT_PERMITTED);
        EXPECT_EQ(world.Attribute("pwm1_enable"), "5");
        EXPECT_EQ(world.Attribute("pwm1"), "128");
        EXPECT_NE(writer.Message().find(c.told), std::string::npos) << writer.Message();

        // Nothing stale is left behind: once the chip takes duties again, manual works.
        ::chmod((world.ChipDir() + "/pwm1").c_str(), 0644);
        refuse_auto = false;
        EXPECT_EQ(writer.WriteMode(pwm1, true), 0) << writer.Message();
        EXPECT_EQ(world.Attribute("pwm1_enable"), "1");
    }
}

} // namespace
} // namespace qmon::helper::testing
