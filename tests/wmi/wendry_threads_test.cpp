// Eight threads query at once, each on the connection it selected.

#include "wendry_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qmon::wendry {
namespace {

using test::WendryFixture;

struct ThreadPlan {
    std::string server;
    std::string nameSpace;
    std::u16string path; // the connection path expected
    std::string seenAs;  // __NAMESPACE of the objects on that connection
};

TEST_F(WendryFixture, EachThreadKeepsItsOwnConnection) {
    const std::vector<ThreadPlan> plans = {
        {"", "ROOT\\CIMV2", u"ROOT\\CIMV2", "ROOT\\CIMV2"},
        {".", "root\\cimv2", u"\\\\.\\root\\cimv2", "root\\cimv2"},
        {"", "Root\\CimV2", u"Root\\CimV2", "Root\\CimV2"},
        {".", "ROOT\\cimv2", u"\\\\.\\ROOT\\cimv2", "ROOT\\cimv2"},
        {"", "root/CIMV2", u"root/CIMV2", "root\\CIMV2"},
        {".", "rOOt\\CIMv2", u"\\\\.\\rOOt\\CIMv2", "rOOt\\CIMv2"},
        {"", "RoOt\\cImV2", u"RoOt\\cImV2", "RoOt\\cImV2"},
        {".", "", u"\\\\.\\ROOT\\CIMV2", "ROOT\\CIMV2"},
    };
    const std::string version = cimv2::test::BoardFacts().biosVersion;
    const int locatorsBefore = cimv2::testing::LiveLocators();
    const int connectionsBefore = cimv2::testing::LiveConnections();
    constexpr int kRounds = 40;

    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (const auto& plan : plans) {
        threads.emplace_back([&, plan] {
            ready.fetch_add(1);
            while (ready.load() < static_cast<int>(plans.size())) {
                std::this_thread::yield();
            }
            for (int round = 0; round < kRounds; ++round) {
                // Every few rounds the thread selects again, while the others query.
                if (round % 8 == 0) {
                    if (WMISelectNamespace(plan.server.c_str(), plan.nameSpace.c_str()) != 1 ||
                        cimv2::testing::LastConnectPath() != plan.path) {
                        failures.fetch_add(1);
                    }
                }
                char text[128] = {};
                if (WMIGetString("Win32_BIOS", 1, "__NAMESPACE", text) != 1 ||
                    plan.seenAs != text) {
                    failures.fetch_add(1);
                }
                if (WMIGetString("Win32_BIOS", 1, "SMBIOSBIOSVersion", text) != 1 ||
                    version != text) {
                    failures.fetch_add(1);
                }
                std::int32_t cores = 0;
                if (WMIGetLong("Win32_Processor", 1, "NumberOfCores", &cores) != 1 || cores != 2) {
                    failures.fetch_add(1);
                }
                if (WMIGetLong("Win32_BIOS", 0, "Name", &cores) != 0 ||
                    WendryGetLastError() != 87u) {
                    failures.fetch_add(1); // last errors stay per thread
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(cimv2::testing::LiveLocators(), locatorsBefore) << "records released at thread end";
    EXPECT_EQ(cimv2::testing::LiveConnections(), connectionsBefore);
}

} // namespace
} // namespace qmon::wendry
