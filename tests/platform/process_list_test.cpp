#include "platform/process_list.h"
#include "test_dir.h"

#include <gtest/gtest.h>

namespace qmon::platform {
namespace {

using std::string_literals::operator""s;

TEST(ProcessListTest, NamesComeFromCommandLineOrCommAndCompareExactly) {
    const qmon::testing::TestDir proc;
    proc.Write("100/cmdline", "/opt/qmon/qmon\0--x\0"s);
    proc.Write("101/cmdline", "qmon\0"s);
    proc.Write("102/cmdline", "/usr/bin/QMON\0"s); // differs in case only
    proc.Write("103/cmdline", ""), proc.Write("103/comm", "kworker/0:1\n");
    proc.Write("104/cmdline", "/usr/bin/qmon-board\0"s);
    proc.Write("105/comm", "");                      // no name at all
    proc.Write("self/cmdline", "/opt/qmon/qmon\0"s); // not a process directory
    proc.Write("meminfo", "MemTotal: 1 kB\n");

    auto names = RunningProcessNames(proc.str());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"QMON", "kworker/0:1", "qmon", "qmon", "qmon-board"}));
    EXPECT_EQ(CountProcessesNamed("qmon", proc.str()), 2);
    EXPECT_EQ(CountProcessesNamed("QMON", proc.str()), 1);
    EXPECT_EQ(CountProcessesNamed("qmo", proc.str()), 0);
}

TEST(ProcessListTest, RealProcListHoldsThisTest) {
    const auto names = RunningProcessNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "test_platform_unit"), names.end());
}

TEST(ProcessListTest, MissingRootGivesNoProcesses) {
    EXPECT_TRUE(RunningProcessNames("/nonexistent/proc").empty());
}

} // namespace
} // namespace qmon::platform
