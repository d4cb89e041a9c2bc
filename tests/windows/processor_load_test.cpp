// The processor count code and per-processor load over a /proc tree written by the test.

#include "windows/processor_load.h"

#include "platform/error.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace qmon::windows {
namespace {

namespace fs = std::filesystem;

class ProcessorLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_.str();
        fs::create_directories(root_ + "/proc");
    }

    // One "cpuN" line per entry of `busy`, each with `total` jiffies in all.
    void WriteStat(const std::vector<int>& busy, int total) {
        std::ofstream out(root_ + "/proc/stat");
        int allBusy = 0;
        for (int b : busy) {
            allBusy += b;
        }
        const int n = static_cast<int>(busy.size());
        out << "cpu " << allBusy << " 0 0 " << total * n - allBusy << " 0 0 0 0 0 0\n";
        for (int i = 0; i < n; ++i) {
            out << "cpu" << i << " " << busy[static_cast<std::size_t>(i)] << " 0 0 "
                << total - busy[static_cast<std::size_t>(i)] << " 0 0 0 0 0 0\n";
        }
    }

    qmon::testing::TestDir temp_;
    std::string root_;
};

TEST_F(ProcessorLoadTest, TheCountCodeFollowsTheProcessors) {
    struct Case {
        int processors;
        int code;
    };
    // Three processors count as two.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 3}, Case{8, 3}}) {
        WriteStat(std::vector<int>(static_cast<std::size_t>(c.processors), 0), 100);
        ProcessorLoad load(root_);
        EXPECT_EQ(load.DetectTF(), c.code) << c.processors << " processors";
    }
}

// A root with its own processor list but no times (the virtual board's sysroot) reads the
// system's times for its own processors only.
TEST_F(ProcessorLoadTest, ARootWithoutTimesCountsItsOwnProcessors) {
    if (ProcessorLoad().DetectTF() == 0) {
        GTEST_SKIP() << "the system has a single processor: nothing to tell apart";
    }
    for (const auto& [processors, code] : {std::pair{1, 0}, std::pair{2, 1}}) {
        std::ofstream cpuinfo(root_ + "/proc/cpuinfo");
        for (int i = 0; i < processors; ++i) {
            cpuinfo << "processor\t: " << i << "\nmodel name\t: Test\n\n";
        }
        cpuinfo.close();
        ProcessorLoad load(root_);
        EXPECT_EQ(load.DetectTF(), code) << processors << " processors";
        EXPECT_EQ(load.ProcUtilization(code).size(), static_cast<std::size_t>(processors));
    }
}

TEST_F(ProcessorLoadTest, LoadsAreSortedPercentages) {
    WriteStat({0, 0, 0, 0}, 100);
    ProcessorLoad load(root_);
    ASSERT_EQ(load.DetectTF(), 3);
    WriteStat({90, 10, 50, 30}, 200); // busy 90, 10, 50, 30 of 100 more jiffies each
    EXPECT_EQ(load.ProcUtilization(3), (std::vector<int>{10, 30, 50, 90}));
}

TEST_F(ProcessorLoadTest, OneProcessorGivesOneValue) {
    WriteStat({0}, 100);
    ProcessorLoad load(root_);
    ASSERT_EQ(load.DetectTF(), 0);
    WriteStat({25}, 200);
    EXPECT_EQ(load.ProcUtilization(0), std::vector<int>{25});
}

TEST_F(ProcessorLoadTest, AFailedReadCountsZeroAndReopensNextTime) {
    WriteStat({0, 0}, 100);
    ProcessorLoad load(root_);
    ASSERT_EQ(load.DetectTF(), 1);
    // Processor 1 disappears from the file: it reads 0 and its counter is forgotten.
    {
        std::ofstream out(root_ + "/proc/stat");
        out << "cpu0 60 0 0 140 0 0 0 0 0 0\n";
    }
    EXPECT_EQ(load.ProcUtilization(1), (std::vector<int>{0, 60}));
    EXPECT_FALSE(load.IsOpen(1));
    // Back again: the next call opens it (and counts 0), the one after reads it.
    WriteStat({100, 40}, 300);
    EXPECT_EQ(load.ProcUtilization(1), (std::vector<int>{0, 40}));
    EXPECT_TRUE(load.IsOpen(1));
    WriteStat({150, 90}, 400);
    EXPECT_EQ(load.ProcUtilization(1), (std::vector<int>{50, 50}));
}

TEST_F(ProcessorLoadTest, NoProcessorCountersIsAnError) {
    // No proc/stat in the root and a root that names no system: the names cannot be used.
    ProcessorLoad load(root_ + "/nowhere");
    fs::create_directories(root_ + "/nowhere/proc");
    std::ofstream(root_ + "/nowhere/proc/stat") << "intr 0\n";
    EXPECT_THROW(load.DetectTF(), Error);
}

TEST_F(ProcessorLoadTest, MemoryFromTheRootsMeminfo) {
    std::ofstream(root_ + "/proc/meminfo") << "MemTotal: 2076180 kB\nMemAvailable: 1038090 kB\n";
    ProcessorLoad load(root_);
    EXPECT_EQ(load.AvailableMegabytes(), 1038090 / 1024);
    const platform::MemoryMegabytes memory = load.SystemMemory();
    EXPECT_EQ(memory.total, 2076180 / 1024);
    EXPECT_EQ(memory.available, 1038090 / 1024);
    std::ofstream(root_ + "/proc/meminfo") << "MemTotal: 2076180 kB\n";
    EXPECT_THROW(load.SystemMemory(), Error);
}

TEST(MemoryInUse, StaysWithinTheGaugesRange) {
    struct Case {
        std::int64_t range;
        std::int64_t available;
        std::int64_t used;
    };
    const Case cases[] = {
        {4096, 1024, 3072},
        {4096, 0, 4096},
        {4096, 4096, 0},
        // More available than the range (another source's total): nothing in use, not less.
        {1536, 23600, 0},
        // A negative reading cannot push the gauge past its end.
        {4096, -10, 4096},
        // No range at all.
        {0, 100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryInUse(c.range, c.available), c.used) << c.range << " " << c.available;
    }
}

} // namespace
} // namespace qmon::windows
