// The start-up on the virtual board, offscreen: its stages, boxes and log lines.

#include "app_harness.h"

#include "board/core/board.h"
#include "board/core/faults.h"
#include "platform/atomic_file.h"
#include "platform/message_catalog.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace qmon::app::testing {
namespace {

constexpr const char* kStartLine = "QMON application started...";
constexpr const char* kExitLine = "QMON exited gracefully.";

using StartupTest = AppHarness;

TEST_F(StartupTest, ACleanStartAndExitLeaveTwoLogLines) {
    Application& a = StartOk();
    EXPECT_TRUE(a.monitor()->isVisible());
    EXPECT_TRUE(a.fanTray()->isVisible());
    EXPECT_EQ(a.monitor()->windowTitle().toStdString(), "Orvane(R) Halvoria");
    EXPECT_TRUE(dialogs.History().empty());
    GrabForPeople(*a.monitor(), "monitor");

    ClickTag(*a.monitor()->canvas(), "EXIT_BUTTON");
    // One request to exit, with status 0; a second request would make the vector longer and fail
    // here.
    ASSERT_EQ(exits, std::vector<int>{0});
    // The application is destroyed before the log is read, so lines written while it shuts down
    // are included.
    app.reset();
    EXPECT_EQ(LogLines(), (std::vector<std::string>{kStartLine, kExitLine}));
}

// The terminal is built after the main window shows, or at once when asked for before the
// event loop got to it; either way once, shown with its tab strip under the main window.
TEST_F(StartupTest, TheTerminalIsBuiltOnceWhetherAskedForFirstOrNot) {
    Application& a = StartOk(false);
    EXPECT_TRUE(a.monitor()->isVisible());
    windows::Terminal* terminal = a.terminal();
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(terminal->isVisible());
    // Counted before the event loop runs. A second build would show as another pointer or as more
    // widgets in the section once processEvents has given the deferred build its turn.
    const std::size_t widgets = a.objectManager().Objects(windows::Terminal::kSection).size();
    EXPECT_GT(widgets, 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(a.terminal(), terminal);
    EXPECT_EQ(a.objectManager().Objects(windows::Terminal::kSection).size(), widgets);
    EXPECT_TRUE(dialogs.History().empty());
}

TEST_F(StartupTest, ASecondInstanceWarnsAndEndsWithoutTouchingTheRunningOnesLog) {
    // The log of the running program, with an error line of its own. Starting a log replaces what
    // the file held, so the check for another instance has to come before that step, and this text
    // must survive byte for byte.
    const std::string running = "QMON application started...\nError Updating:  FSB_GAUGE\n";
    platform::WriteFileAtomically(workDir() + "/error.out", running);
    const StartupResult result = Start(2);
    EXPECT_FALSE(result.app);
    EXPECT_EQ(result.exitStatus, 0);
    const auto shown = dialogs.History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "warning");
    EXPECT_EQ(shown[0].title, "Orvane(R) Halvoria");
    EXPECT_EQ(shown[0].text,
              "Another instance of Orvane(R) Halvoria is already running. Click OK to exit.");
    EXPECT_EQ(platform::ReadWholeFile(workDir() + "/error.out"), running);
}

// The toolkit's own texts (the buttons of a question box) follow the program's language.
TEST_F(StartupTest, InGermanTheToolkitsOwnButtonsAreGermanToo) {
    SpeakGerman();
    StartOk();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(), "&Ja");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No").toStdString(), "&Nein");
    // The German application has to be gone before the next start, which then shows that no German
    // translation stays behind in the process.
    app.reset();
    ::unsetenv("LC_ALL");
    StartOk();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(), "&Yes");
}

TEST_F(StartupTest, AMissingInstallDirIsTheUntranslatedStageZeroError) {
    // A German catalog in force: the stage-0 message still shows as written.
    const auto german = std::make_shared<platform::MessageCatalog>(platform::MessageCatalog::Parse(
        platform::ReadWholeFile(QMON_LANG_DIR "/de_DE/LC_MESSAGES/qmon.mo")));
    // Makes sure the catalog does translate this sentence; otherwise the untranslated text further
    // down would prove nothing.
    ASSERT_NE(german->Translate("An unexpected error occurred during initialization."),
              "An unexpected error occurred during initialization.");
    platform::SetCatalog(german);
    registry().DeleteValue(platform::kAppKey, "InstallDir");
    const StartupResult result = Start();
    // Taken out before the checks, since a failing ASSERT leaves the test at once and the German
    // catalog would stay set for the tests after it.
    platform::SetCatalog(nullptr);
    EXPECT_FALSE(result.app);
    EXPECT_EQ(result.exitStatus, 0);
    const auto shown = dialogs.History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "error");
    EXPECT_EQ(shown[0].text, "An unexpected error occurred during initialization.");
    const auto lines = LogLines();
    // Start line, error, exit line: a start that fails still ends its log in the orderly way.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kStartLine);
    EXPECT_NE(lines[1].find("InstallDir"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], kExitLine);
}

TEST_F(StartupTest, AComponentThatFailsToLoadIsTheStageOneError) {
    MakeBoard();
    { board::Session session(boardDir(), false); }
    // Written before Start, so that loading Torvel fails during this start. The box shows just the
    // general sentence; the cause is in the log.
    platform::WriteFileAtomically(boardDir() + "/faults", "load.Torvel = fail\n");
    const StartupResult result = Start();
    EXPECT_FALSE(result.app);
    EXPECT_EQ(result.exitStatus, 0);
    const auto shown = dialogs.History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "error");
    EXPECT_EQ(shown[0].text, "An unexpected error occurred during initialization.");
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("INTERNAL_ERROR"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], kExitLine);
}

// A count or an identifier the sensor library answers with its failure status makes no
// sensors up: the start ends with the stage-one error, and the log says which call failed.
TEST_F(StartupTest, ASensorCountOrIdentifierThatIsAFailureIsTheStageOneError) {
    MakeBoard();
    { board::Session session(boardDir(), false); }
    // Both rounds share a board. Writing the file anew replaces the fault of the round before, so
    // one fault is in force at a time, and the log again has three lines because each start begins
    // it afresh.
    for (const char* fault : {"GetSensorCount = 7\n", "IdentifySensor = 7\n"}) {
        SCOPED_TRACE(fault);
        platform::WriteFileAtomically(boardDir() + "/faults", fault);
        const StartupResult result = Start();
        EXPECT_FALSE(result.app);
        // The history may still hold the box of the round before, so the last entry is checked and
        // not the count.
        ASSERT_FALSE(dialogs.History().empty());
        EXPECT_EQ(dialogs.History().back().text,
                  "An unexpected error occurred during initialization.");
        const auto lines = LogLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NE(lines[1].find("The sensor library could not identify"), std::string::npos)
            << lines[1];
    }
}

TEST_F(StartupTest, AMissingSkinKeyIsTheStageTwoError) {
    const std::string cfg = platform::ReadWholeFile("QMON.cfg");
    std::filesystem::remove("QMON.cfg");
    std::string broken;
    std::istringstream in(cfg);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 can match only at the start of the line, so a line beginning with
        // AUTO_SYSTEM_BUTTON is dropped and one that merely contains the name further on is kept.
        if (line.rfind("AUTO_SYSTEM_BUTTON", 0) != 0) {
            broken += line + "\n";
        }
    }
    platform::WriteFileAtomically("QMON.cfg", broken);
    const StartupResult result = Start();
    EXPECT_FALSE(result.app);
    const auto shown = dialogs.History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "An unexpected error occurred while initializing the interface.");
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("AUTO_SYSTEM_BUTTON"), std::string::npos) << lines[1];
}

} // namespace
} // namespace qmon::app::testing
