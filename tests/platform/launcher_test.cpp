/*
 * Starts real programs to check that arguments arrive unchanged and that a failed start is
 * reported through the error string, then checks how the help viewer is chosen from the
 * environment.
 */
#include "platform/launcher.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qmon::platform {
namespace {

bool WaitForFile(const std::filesystem::path& path) {
    // Polls up to 500 times at 10 ms, about five seconds, because the launched program creates the
    // file in its own time.
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(LauncherTest, ArgumentsAreNeverInterpretedByAShell) {
    const qmon::testing::TestDir dir;
    const std::string odd = "x $(touch injected); touch injected2";
    std::string error;
    // The odd name is a single argument, so a file bearing the whole text shows that nothing split
    // or expanded it.
    ASSERT_TRUE(LaunchProgram({"touch", "--", (dir.path() / odd).string()}, &error)) << error;
    EXPECT_TRUE(WaitForFile(dir.path() / odd));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "injected"));
    EXPECT_FALSE(std::filesystem::exists("injected2"));
}

TEST(LauncherTest, MissingProgramFailsWithReason) {
    std::string error;
    EXPECT_FALSE(LaunchProgram({"/nonexistent/PerfIndex.exe"}, &error));
    EXPECT_NE(error.find("PerfIndex.exe"), std::string::npos);
    EXPECT_FALSE(LaunchProgram({}, &error));
}

TEST(LauncherTest, HelpViewerIsConfigurable) {
    ::unsetenv("QMON_HELP_VIEWER");
    EXPECT_EQ(HelpViewerCommand(), "xdg-open");
    ::setenv("QMON_HELP_VIEWER", "true", 1);
    EXPECT_EQ(HelpViewerCommand(), "true");
}

} // namespace
} // namespace qmon::platform
