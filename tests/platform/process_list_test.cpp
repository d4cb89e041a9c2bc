#include "platform/process_list.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(ProcessListTest, ExitedProcessesDoNotCount) {
    const qmon::testing::TestDir proc;
    // A zombie has no command line left, only its name and its state.
    proc.Write("200/cmdline", ""), proc.Write("200/comm", "qmon\n");
    proc.Write("200/stat", "200 (qmon) Z 1 200 200 0 -1 4227084 0 0 0 0\n");
    proc.Write("201/cmdline", ""), proc.Write("201/comm", "qmon\n");
    proc.Write("201/stat", "201 (qmon) X 1 201 201 0 -1 0 0 0 0 0\n");
    // A live one whose name holds ") Z " must not be taken for a zombie.
    proc.Write("202/cmdline", "/opt/qmon/qmon\0"s);
    proc.Write("202/stat", "202 (a) Z (b) S 1 202 202 0 -1 0 0 0 0 0\n");
    proc.Write("203/cmdline", "/opt/qmon/qmon\0"s);
    proc.Write("203/stat", "203 (qmon) S 1 203 203 0 -1 0 0 0 0 0\n");
    EXPECT_EQ(CountProcessesNamed("qmon", proc.str()), 2);
}

TEST(ProcessListTest, AnUnreapedChildOfThisProcessDoesNotCount) {
    // The child takes a name of its own and exits; unreaped, it is left with that name only.
    const std::string name = "zq" + std::to_string(::getpid());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_NAME, name.c_str());
        ::_exit(0);
    }
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(CountProcessesNamed(name), 0);
    ::waitpid(child, nullptr, 0);
}

TEST(ProcessListTest, RealProcListHoldsThisTest) {
    const auto names = RunningProcessNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "test_platform_unit"), names.end());
}

TEST(ProcessListTest, FilesThatOpenButFailToReadCountAsMissing) {
    // A process that exits while it is listed leaves files that open and then fail to read
    // (ESRCH); a directory in a file's place fails the same way (EISDIR).
    const qmon::testing::TestDir proc;
    proc.Write("300/cmdline/x", ""), proc.Write("300/comm", "qmon\n");
    proc.Write("301/cmdline/x", ""), proc.Write("301/comm/x", ""), proc.Write("301/stat/x", "");
    EXPECT_EQ(RunningProcessNames(proc.str()), std::vector<std::string>{"qmon"});
}

TEST(ProcessListTest, MissingRootGivesNoProcesses) {
    EXPECT_TRUE(RunningProcessNames("/nonexistent/proc").empty());
}

} // namespace
} // namespace qmon::platform
