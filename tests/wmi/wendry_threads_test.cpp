// Eight threads query at once, each on the connection it selected and with a last error of
// its own.

#include "wendry_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace qmon::wendry {
namespace {

using test::WendryFixture;

// The last error is read as an unsigned number, so the signed constants are converted once here;
// the conversion keeps the bits, and a negative HRESULT still compares equal.
constexpr std::uint32_t Hr(cimv2::HRESULT hr) {
    return static_cast<std::uint32_t>(hr);
}

// A failing call whose last error no other thread's failure gives.
struct OwnFailure {
    // Must return 0, which the test takes as "failed"; another result is counted as a failure.
    std::function<std::int32_t()> call;
    std::uint32_t lastError;
    bool dropsConnection = false; // a failed selection leaves the thread without one
};

// Taken by thread index, so the table needs at least as many entries as the test has plans. The
// expected codes must stay distinct: two equal ones would hide a mix-up between their threads.
const OwnFailure kFailures[] = {
    {[] {
         std::int32_t v;
         return WMIGetLong("Win32_BIOS", 0, "Name", &v);
     },
     87},
    {[] {
         char t[128];
         return WMIGetString("Win32_BIOS", 2, "SMBIOSBIOSVersion", t);
     },
     1168},
    {[] {
         std::int32_t v;
         // This call fails with a last error of 0, so its thread notices when a code from
         // elsewhere leaks into a thread that should show none.
         return WMIGetLong("Win32_BIOS", 1, "SerialNumber", &v);
     },
     0},
    {[] {
         std::uint8_t b[64];
         return WMIGetArray("Win32_BIOS", 1, "BIOSVersion", b, sizeof b);
     },
     1629},
    {[] {
         char t[128];
         return WMIGetString("Win32_Fan", 1, "Name", t);
     },
     Hr(cimv2::kWBEM_E_INVALID_CLASS)},
    {[] {
         char t[128];
         return WMIGetString("Win32_BIOS", 1, "NoSuchProperty", t);
     },
     Hr(cimv2::kWBEM_E_NOT_FOUND)},
    {[] {
         char t[128];
         return WMIGetString("", 1, "Name", t);
     },
     Hr(cimv2::kWBEM_E_INVALID_QUERY)},
    {[] { return WMISelectNamespace("remote-host", "ROOT\\CIMV2"); },
     Hr(cimv2::kRPC_S_SERVER_UNAVAILABLE), true},
};

// The plans spell one namespace in different ways, so a swapped connection shows in the text.
// Plans 0 and 7 both see "ROOT\\CIMV2" and differ only in the expected path, bare against
// "\\\\.\\".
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
    std::atomic<int> lastErrorMixUps{0};
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < plans.size(); ++index) {
        // The index is captured by value because the loop goes on changing it; the rest can be
        // captured by reference since the threads are joined before those locals go.
        threads.emplace_back([&, index] {
            const ThreadPlan& plan = plans[index];
            ready.fetch_add(1);
            // Holds the threads back until the last one has started, so that their calls overlap.
            while (ready.load() < static_cast<int>(plans.size())) {
                std::this_thread::yield();
            }
            const OwnFailure& own = kFailures[index];
            for (int round = 0; round < kRounds; ++round) {
                // The failure comes first in the round, so the successful calls after it run with
                // a last error already set that they could disturb.
                if (own.call() != 0) {
                    failures.fetch_add(1);
                }
                // Every few rounds the thread selects again, while the others query.
                if (round % 8 == 0 || own.dropsConnection) {
                    // Rounds 0, 8, 16, 24 and 32 select again. The thread whose own failure drops
                    // the connection must do so in every round, or the queries below would have
                    // none.
                    if (WMISelectNamespace(plan.server.c_str(), plan.nameSpace.c_str()) != 1 ||
                        test::LastConnectPath() != plan.path) {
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
                // Successful calls left the thread's own last error as it was, whatever
                // the other threads' calls failed with meanwhile.
                std::this_thread::yield();
                if (WendryGetLastError() != own.lastError) {
                    lastErrorMixUps.fetch_add(1);
                }
            }
        });
    }
    // Joining comes before the counts are read: the counters are final then, and what a thread
    // releases at its end is gone from the live totals.
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(lastErrorMixUps.load(), 0);
    EXPECT_EQ(cimv2::testing::LiveLocators(), locatorsBefore) << "records released at thread end";
    EXPECT_EQ(cimv2::testing::LiveConnections(), connectionsBefore);
}

} // namespace
} // namespace qmon::wendry
