#include "app/error_log.h"
#include "app/startup_steps.h"
#include "platform/error.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qmon::app {
namespace {

using std::string_literals::operator""s;

std::string ReadLog() {
    std::ifstream in(kErrorLogName);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs each test in its own working directory, as the program runs in its install folder.
class StartupStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(old_); }

    qmon::testing::TestDir dir_;
    std::filesystem::path old_;
};

TEST_F(StartupStepsTest, OrderlyRunLeavesStartAndExitLines) {
    dir_.Write("error.out", "old contents of a previous run\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PrepareProcess();
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(ReadLog(), "QMON application started...\nQMON exited gracefully.\n");
}

TEST_F(StartupStepsTest, ErrorsAreAppendedBetweenStartAndExit) {
    StartErrorLog();
    AppendErrorLog(Error::Describe("INTERNAL_ERROR", "ERROR_DLL_LOAD Torvel DLL not loaded"));
    GracefulExit();
    EXPECT_EQ(ReadLog(), "QMON application started...\n"
                         "INTERNAL_ERROR: ERROR_DLL_LOAD Torvel DLL not loaded\n"
                         "QMON exited gracefully.\n");
}

TEST_F(StartupStepsTest, InstallDirComesFromTheApplicationKey) {
    auto registry = platform::MakeMemoryRegistry();
    EXPECT_THROW(ReadInstallDir(*registry), Error);
    registry->CreateKey(platform::kAppKey);
    EXPECT_THROW(ReadInstallDir(*registry), Error);
    registry->SetValue(platform::kAppKey, "InstallDir", std::string("/opt/qmon"));
    EXPECT_EQ(ReadInstallDir(*registry), "/opt/qmon");
}

TEST_F(StartupStepsTest, SecondInstanceIsDetectedByExactName) {
    dir_.Write("proc/1/cmdline", "/opt/qmon/qmon\0"s);
    EXPECT_FALSE(AnotherInstanceRuns(dir_.str() + "/proc"));
    dir_.Write("proc/2/cmdline", "/opt/qmon/Qmon\0"s);
    EXPECT_FALSE(AnotherInstanceRuns(dir_.str() + "/proc"));
    dir_.Write("proc/3/cmdline", "./qmon\0"s);
    EXPECT_TRUE(AnotherInstanceRuns(dir_.str() + "/proc"));
}

} // namespace
} // namespace qmon::app
