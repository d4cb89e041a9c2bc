/*
 * Exercises the start-up steps on their own, without windows: the error log, the install
 * directory, the search for another instance and the message catalog. The log is a file in the
 * working directory, so the fixture moves the process into a temporary directory and back again.
 * Tests prepare their input, call the step and compare the log text or the returned value. The
 * orderly run needs a child process, because it ends in std::exit.
 */
#include "app/error_log.h"
#include "app/startup_steps.h"
#include "platform/error.h"
#include "platform/message_catalog.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qmon::app {
namespace {

using std::string_literals::operator""s;

// Opens the log by its relative name, so it depends on the working directory set by the fixture;
// an absent file reads as an empty string.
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
    // Runs before the members are destroyed, so the process has left the directory by the time
    // dir_ goes.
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
        // The child does not write the exit line itself: PrepareProcess must have arranged for
        // std::exit to do so.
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
    // With no key at all it throws as well; the part below has the key but not the value.
    EXPECT_THROW(ReadInstallDir(*registry), Error);
    registry->CreateKey(platform::kAppKey);
    try {
        ReadInstallDir(*registry, "/var/lib/qmon/registry.reg");
        ADD_FAILURE() << "a missing InstallDir was read";
    } catch (const Error& error) {
        // The log line names the value and the file it is missing from.
        EXPECT_TRUE(error.Is(platform::kRegValueNotFound)) << error.what();
        EXPECT_NE(error.Text().find("'InstallDir'"), std::string::npos) << error.what();
        EXPECT_NE(error.Text().find("/var/lib/qmon/registry.reg"), std::string::npos)
            << error.what();
    }
    registry->SetValue(platform::kAppKey, "InstallDir", std::string("/opt/qmon"));
    EXPECT_EQ(ReadInstallDir(*registry), "/opt/qmon");
}

TEST_F(StartupStepsTest, SecondInstanceIsDetectedByExactName) {
    // The s suffix keeps the NUL that ends an argument in cmdline. The entries add up, so the last
    // check succeeds because of ./qmon, while /opt/qmon/qmon and the Qmon path did not count.
    dir_.Write("proc/1/cmdline", "/opt/qmon/qmon\0"s);
    EXPECT_FALSE(AnotherInstanceRuns(dir_.str() + "/proc"));
    dir_.Write("proc/2/cmdline", "/opt/qmon/Qmon\0"s);
    EXPECT_FALSE(AnotherInstanceRuns(dir_.str() + "/proc"));
    dir_.Write("proc/3/cmdline", "./qmon\0"s);
    EXPECT_TRUE(AnotherInstanceRuns(dir_.str() + "/proc"));
}

TEST_F(StartupStepsTest, ACatalogThatCannotBeUsedLeavesTextsAsWrittenWithOneLogLine) {
    // 40 bytes of noise where the German catalog belongs.
    std::string noise;
    // A fixed start value makes the generator give the same 40 bytes on each run, so a failure can
    // be repeated.
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < 40; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        noise.push_back(static_cast<char>(x & 0xff));
    }
    dir_.Write("lang/de_DE/LC_MESSAGES/qmon.mo", noise);
    ::setenv("LANGUAGE", "de_DE", 1);
    StartErrorLog();
    platform::SetCatalog(std::make_shared<const platform::MessageCatalog>()); // an earlier one
    EXPECT_EQ(InstallMessageCatalog(dir_.str()), "");
    ::unsetenv("LANGUAGE");
    EXPECT_EQ(_("Reboot Required"), "Reboot Required");
    const std::string log = ReadLog();
    const std::string start = "QMON application started...\n";
    // ASSERT and not EXPECT, because substr below throws when the log is shorter than the start
    // line.
    ASSERT_EQ(log.rfind(start, 0), 0u) << log;
    const std::string rest = log.substr(start.size());
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << log;
    EXPECT_NE(rest.find("CATALOG_ERROR"), std::string::npos) << log;
    EXPECT_NE(rest.find("lang/de_DE/LC_MESSAGES/qmon.mo"), std::string::npos) << log;
}

} // namespace
} // namespace qmon::app
