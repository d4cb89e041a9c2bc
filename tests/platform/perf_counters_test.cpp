#include "platform/perf_counters.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

namespace qmon::platform {
namespace {

std::string Stat(const std::string& cpu0, const std::string& cpu1) {
    return "cpu  1 2 3 4 5 6 7 8 0 0\ncpu0 " + cpu0 + "\ncpu1 " + cpu1 + "\nintr 5\n";
}

TEST(PerfCountersTest, ParsesCpuLines) {
    const std::string stat = Stat("10 0 10 70 10 0 0 0 0 0", "1 1 1 1");
    EXPECT_EQ(ParseCpuTimes(stat, 0), std::make_pair(std::uint64_t{20}, std::uint64_t{100}));
    EXPECT_EQ(ParseCpuTimes(stat, 1), std::make_pair(std::uint64_t{3}, std::uint64_t{4}));
    EXPECT_FALSE(ParseCpuTimes(stat, 2));
    EXPECT_FALSE(ParseCpuTimes("cpu0 1 2\n", 0)); // too few columns
    EXPECT_FALSE(ParseCpuTimes("", 0));
}

TEST(PerfCountersTest, ProcessorTimeIsBusyShareBetweenSamples) {
    const qmon::testing::TestDir root;
    root.Write("proc/stat", Stat("100 0 0 100 0 0 0 0", "0 0 0 50"));
    auto cpu0 = PerfQuery::Open("Processor", "0", "% Processor Time", root.str());
    auto cpu1 = PerfQuery::Open("Processor", "1", "% Processor Time", root.str());
    ASSERT_TRUE(cpu0);
    ASSERT_TRUE(cpu1);
    // cpu0: 75 busy of 100 more jiffies; cpu1: 1 busy of 3.
    root.Write("proc/stat", Stat("170 5 0 120 5 0 0 0", "1 0 0 52"));
    EXPECT_EQ(cpu0->Read(), 75);
    EXPECT_EQ(cpu1->Read(), 33);
    // No time passed: 0, not a division by zero.
    EXPECT_EQ(cpu0->Read(), 0);
}

TEST(PerfCountersTest, UnknownPathsAndInstancesDoNotOpen) {
    const qmon::testing::TestDir root;
    root.Write("proc/stat", Stat("1 1 1 1", "1 1 1 1"));
    EXPECT_FALSE(PerfQuery::Open("Processor", "2", "% Processor Time", root.str()));
    EXPECT_FALSE(PerfQuery::Open("Processor", "-1", "% Processor Time", root.str()));
    EXPECT_FALSE(PerfQuery::Open("Processor", "0", "% Idle Time", root.str()));
    EXPECT_FALSE(PerfQuery::Open("Memory", "", "Available MBytes", root.str())); // no meminfo
}

TEST(PerfCountersTest, AnUnreadableFileIsNoDataNotAnError) {
    const qmon::testing::TestDir root;
    root.Write("proc/stat/x", ""); // opens, then fails to read
    root.Write("proc/meminfo/x", "");
    EXPECT_FALSE(PerfQuery::Open("Processor", "0", "% Processor Time", root.str()));
    EXPECT_FALSE(PerfQuery::Open("Memory", "", "Available MBytes", root.str()));
}

TEST(PerfCountersTest, AvailableMemoryInMegabytes) {
    const qmon::testing::TestDir root;
    root.Write("proc/meminfo", "MemTotal: 8000000 kB\nMemFree: 1 kB\nMemAvailable: 2098175 kB\n");
    auto mem = PerfQuery::Open("Memory", "", "Available MBytes", root.str());
    ASSERT_TRUE(mem);
    EXPECT_EQ(mem->Read(), 2048); // 2098175 / 1024 rounded down
    // The counter reads the file with the same checks as the memory gauge: a line in another
    // unit or with trailing bytes is no reading, not a number taken from its start.
    for (const char* text : {"MemTotal: 5 kB\n", "MemTotal: 8000000 kB\nMemAvailable: 2048 MB\n",
                             "MemTotal: 8000000 kB\nMemAvailable: 2098175 kB junk\n"}) {
        root.Write("proc/meminfo", text);
        EXPECT_FALSE(mem->Read()) << text;
    }
}

TEST(PerfCountersTest, TotalAndAvailableMemoryComeFromOneText) {
    const auto memory = ParseMemoryMegabytes(
        "MemTotal:       16314648 kB\nMemFree:  9127336 kB\nMemAvailable:   11873204 kB\n");
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->total, 16314648 / 1024);
    EXPECT_EQ(memory->available, 11873204 / 1024);
    const char* rejected[] = {
        "MemTotal: 2048 kB\n",                                     // no MemAvailable
        "MemAvailable: 1024 kB\n",                                 // no MemTotal
        "MemTotal: 0 kB\nMemAvailable: 0 kB\n",                    // no memory at all
        "MemTotal: 2048 kB\nMemAvailable: 4096 kB\n",              // more available than there is
        "MemTotal: 2048 kB\nMemAvailable: -1 kB\n",                // negative
        "MemTotal: 2048 MB\nMemAvailable: 1024 kB\n",              // another unit
        "MemTotal: 2048 kB x\nMemAvailable: 1024 kB\n",            // trailing bytes
        "MemTotal: 99999999999999999999 kB\nMemAvailable: 1 kB\n", // out of range
        "",
    };
    for (const char* text : rejected) {
        EXPECT_FALSE(ParseMemoryMegabytes(text)) << text;
    }
}

TEST(PerfCountersTest, CounterNameTablePairsIndicesWithNames) {
    const auto& english = SystemCounterNames().at("009");
    ASSERT_EQ(english.size() % 2, 0u);
    std::map<std::string, std::string> names;
    for (size_t i = 0; i + 1 < english.size(); i += 2) {
        names[english[i]] = english[i + 1];
    }
    EXPECT_EQ(names["238"], "Processor");
    EXPECT_EQ(names["6"], "% Processor Time");
    // The names the table gives open real counters.
    EXPECT_TRUE(PerfQuery::Open(names["238"], "0", names["6"]));
    EXPECT_TRUE(PerfQuery::Open(names["4"], "", names["1382"]));
}

} // namespace
} // namespace qmon::platform
