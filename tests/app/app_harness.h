#pragma once
// The application test harness: an install directory laid out in a temporary working
// directory (skin, pictures, component libraries, preset file), a virtual board, a registry
// file, the real start-up run offscreen with scripted message boxes, helpers that find canvas
// items by tag and click or drag them with real pointer events, and window grabs to PNG.

#include "app/startup.h"
#include "platform/registry.h"
#include "tests/support/test_dir.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qmon::app::testing {

class AppHarness : public ::testing::Test {
public:
    // Names the install directory a death test's child (a fresh start of the test program)
    // shares with its parent.
    static constexpr const char* kSharedDirVariable = "QMON_APP_TEST_SHARED_DIR";

protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the board from a built-in profile (before Start).
    void MakeBoard(const std::string& profile = "");
    // Installs the German message catalog and starts the program in the German locale.
    void SpeakGerman();
    // Makes the board from the default profile with each (from, to) edit applied to its text.
    void MakeEditedBoard(const std::vector<std::pair<std::string, std::string>>& edits);
    // Runs the start-up, then the events it left for the event loop (the terminal is built
    // there), as the program does; `instances` is how many "qmon" processes the process list
    // shows. `runEvents` false stops right after start-up.
    StartupResult Start(int instances = 1, bool runEvents = true);
    // Start() that must get through.
    Application& StartOk(bool runEvents = true);

    // The error log's lines.
    std::vector<std::string> LogLines() const;
    platform::Registry& registry() { return *registry_; }
    const std::string& boardDir() const { return boardDir_; }
    const std::string& workDir() const { return workDir_; }

    // The command lines the program started (from any thread).
    std::vector<std::vector<std::string>> Launched();

    // When not empty, starting an outside program fails with this reason.
    std::string launchError;

    // The board the start-up is told to run on (as by --board); absent: the registry's.
    std::optional<components::Board> chosenBoard;

    // The statuses the program asked to exit with.
    std::vector<int> exits;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<Application> app;

private:
    std::mutex launchMutex_;
    std::vector<std::vector<std::string>> launched_;
    std::string oldCwd_;
    std::string workDir_;
    std::string boardDir_;
    // The install directory this test made; empty in a death test's child, which works in
    // its parent's.
    std::optional<qmon::testing::TestDir> ownDir_;
    std::shared_ptr<platform::Registry> registry_;
};

// While it lives, death tests' children work in `dir` (the parent's working directory).
class SharedWorkDir {
public:
    explicit SharedWorkDir(const std::string& dir);
    ~SharedWorkDir();
    SharedWorkDir(const SharedWorkDir&) = delete;
    SharedWorkDir& operator=(const SharedWorkDir&) = delete;
};

// The widget of `section` whose first tag is `tag`, or null.
ui::Widget* WidgetTagged(Application& app, const std::string& section, const std::string& tag);

// Canvas helpers (GUI thread).
// The first item carrying `tag`, after everything queued was carried out.
std::optional<ui::ItemInfo> ItemWithTag(ui::Canvas& canvas, const std::string& tag);
// A real click (press and release) at the centre of the first item tagged `tag`.
void ClickTag(ui::Canvas& canvas, const std::string& tag);
// Presses at (x, y), moves to (x + dx, y) in steps and releases.
void Drag(ui::Canvas& canvas, int x, int y, int dx);
// Pumps the event loop until `done` holds (at most `ms`).
bool WaitFor(const std::function<bool()>& done, int ms = 5000);
// Saves a grab of the window to `path` when QMON_GRAB_DIR is set (for people to look at).
void GrabForPeople(QWidget& window, const std::string& name);

} // namespace qmon::app::testing
