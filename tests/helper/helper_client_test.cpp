// The host board's client of the helper against the real helper on a private bus: its beats
// keep an output past the helper's heartbeat timeout, its end gives the output back, and it
// hears when the helper gives one back on its own.

#include "helper/client/helper_client.h"
#include "helper_harness.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace qmon::helper::testing {
namespace {
using namespace std::chrono_literals;

TEST(HelperClient, BeatsKeepTheOutputAndTheEndGivesItBack) {
    HelperWorld world(Polkit::Allows,
                      {.extra = {"--heartbeat-timeout-ms", "1500", "--tick-ms", "100"}});
    world.StartHelper();
    {
        HelperClient client(world.Address(), 200ms);
        ASSERT_TRUE(client.Claim(world.ChipKey(), 1).Ok());
        ASSERT_TRUE(client.SetMode(world.ChipKey(), 1, true).Ok());
        const ClientResult set = client.SetDuty(world.ChipKey(), 1, 150);
        ASSERT_TRUE(set.Ok()) << set.message;
        EXPECT_EQ(world.Attribute("pwm1_enable"), "1");
        // Past the helper's timeout, calls go on while the beats do (two threads, one
        // connection); the helper counts only beats as signs of life.
        const auto until = std::chrono::steady_clock::now() + 2500ms;
        for (unsigned i = 0; std::chrono::steady_clock::now() < until; ++i) {
            const ClientResult r = client.SetDuty(world.ChipKey(), 1, i % 2 == 0 ? 140 : 160);
            ASSERT_TRUE(r.Ok()) << r.message;
            std::this_thread::sleep_for(150ms);
        }
        ASSERT_TRUE(client.SetDuty(world.ChipKey(), 1, 150).Ok());
        EXPECT_EQ(world.Attribute("pwm1"), "150");
        EXPECT_TRUE(client.Holds(world.ChipKey(), 1));
        // Another client cannot take it meanwhile.
        Client other(world.Address());
        EXPECT_FALSE(other.Claim(world.ChipKey(), 1).Ok());
    }
    EXPECT_EQ(world.Attribute("pwm1"), "128");
    EXPECT_EQ(world.Attribute("pwm1_enable"), "5");
}

TEST(HelperClient, RefusalsAndGiveBacksReachTheCaller) {
    HelperWorld world(Polkit::Allows);
    world.StartHelper();
    HelperClient client(world.Address(), 100ms);
    EXPECT_FALSE(client.SetDuty(world.ChipKey(), 1, 100).Ok()); // not claimed
    EXPECT_EQ(client.Claim("no-such-chip@/nowhere", 1).error_name,
              "org.qmon.Helper1.Error.UnknownOutput");
    ASSERT_TRUE(client.Claim(world.ChipKey(), 3).Ok());
    world.Helper().Signal(SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return !client.Holds(world.ChipKey(), 3); }));
    const auto notices = client.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("stopping"), std::string::npos) << notices[0];
}

} // namespace
} // namespace qmon::helper::testing
