#include "app_harness.h"

#include "app/error_log.h"
#include "board/core/board.h"
#include "board/core/profile.h"
#include "platform/atomic_file.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QPixmap>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qmon::app::testing {

namespace fs = std::filesystem;

namespace {

// `from` is the existing target and `to` the link made; an existing `to` makes this throw, so a
// target directory must start empty.
void Link(const fs::path& from, const fs::path& to) {
    fs::create_symlink(from, to);
}

} // namespace

void AppHarness::SetUp() {
    oldCwd_ = fs::current_path().string();
    // An empty value counts as unset. This branch links and writes nothing, since the parent has
    // already filled the directory, and leaves ownDir_ empty so that the child's TearDown does not
    // release a directory it does not own.
    if (const char* shared = std::getenv(kSharedDirVariable); shared != nullptr && *shared) {
        // A death test's child started afresh: it works in its parent's install directory.
        workDir_ = shared;
        boardDir_ = workDir_ + "/board";
        fs::current_path(workDir_);
        registry_ = platform::OpenFileRegistry(workDir_ + "/registry.reg");
        ::setenv("QMON_BOARD", boardDir_.c_str(), 1);
        const std::string sysroot = boardDir_ + "/sysroot";
        ::setenv("QMON_SYSROOT", sysroot.c_str(), 1);
        return;
    }
    workDir_ = ownDir_.emplace().str();
    boardDir_ = workDir_ + "/board";

    // The install directory: the program's files beside each other.
    const fs::path skinOut = QMON_SKIN_OUT_DIR;
    Link(skinOut / "grfx", fs::path(workDir_) / "grfx");
    Link(skinOut / "QMON.ico", fs::path(workDir_) / "QMON.ico");
    Link(fs::path(QMON_SOURCE_DIR) / "skin" / "QMON.cfg", fs::path(workDir_) / "QMON.cfg");
    // The extension is what follows the last dot, so "a.so" is linked and "a.so.1" is not.
    for (const auto& entry : fs::directory_iterator(QMON_BOARD_COMPONENT_DIR)) {
        if (entry.path().extension() == ".so") {
            Link(entry.path(), fs::path(workDir_) / entry.path().filename());
        }
    }
    Link(QMON_HOST_COMPONENT_DIR, fs::path(workDir_) / "host");
    // Copied where the others are linked: a write to the presets stays in the test's directory,
    // while one through a link would change the source tree.
    fs::copy_file(fs::path(QMON_SOURCE_DIR) / "skin" / "presets" / "QMON.ini",
                  fs::path(workDir_) / "QMON.ini");
    fs::current_path(workDir_);

    registry_ = platform::OpenFileRegistry(workDir_ + "/registry.reg");
    registry_->CreateKey(platform::kAppKey);
    registry_->SetValue(platform::kAppKey, "InstallDir", workDir_);
    registry_->SetValue(platform::kAppKey, "ConfigFile", workDir_ + "/QMON.ini");
    registry_->SetValue(platform::kAppKey, "CelsiusFlag", std::uint32_t{1});
    registry_->SetValue(platform::kAppKey, "InitialRunFlag", std::uint32_t{1});
    registry_->SetValue(platform::kAppKey, "TOOLTIPSFLAG", std::uint32_t{0});
    ::setenv("QMON_BOARD", boardDir_.c_str(), 1);
    const std::string sysroot = boardDir_ + "/sysroot";
    ::setenv("QMON_SYSROOT", sysroot.c_str(), 1);
}

void AppHarness::TearDown() {
    // The order matters: the application goes while its registry and working directory are still
    // in place, and the process leaves the directory before ownDir_ gives it up.
    app.reset();
    platform::SetSystemRegistry(nullptr);
    fs::current_path(oldCwd_);
    ::unsetenv("QMON_BOARD");
    ::unsetenv("QMON_SYSROOT");
    ::unsetenv("LC_ALL"); // tests that choose a locale set it
    ownDir_.reset();
}

SharedWorkDir::SharedWorkDir(const std::string& dir) {
    ::setenv(AppHarness::kSharedDirVariable, dir.c_str(), 1);
}

SharedWorkDir::~SharedWorkDir() {
    ::unsetenv(AppHarness::kSharedDirVariable);
}

// `profile` may also be the path of a profile file, as MakeEditedBoard passes; empty picks the
// default.
void AppHarness::MakeBoard(const std::string& profile) {
    board::CreateBoard(boardDir_, profile.empty() ? board::kDefaultProfileName : profile);
}

void AppHarness::SpeakGerman() {
    fs::create_symlink(QMON_LANG_DIR, fs::path(workDir_) / "lang");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1); // TearDown unsets it
}

void AppHarness::MakeEditedBoard(const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string profile(board::BuiltinProfileText(board::kDefaultProfileName));
    // Edits apply in order, each to the first match in the text the earlier ones left. A `from`
    // that is not found fails the test and returns before a board is made.
    for (const auto& [from, to] : edits) {
        const std::size_t at = profile.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        profile.replace(at, from.size(), to);
    }
    const std::string path = workDir_ + "/edited.profile";
    platform::WriteFileAtomically(path, profile);
    MakeBoard(path);
}

StartupResult AppHarness::Start(int instances, bool runEvents) {
    if (!board::BoardExists(boardDir_)) {
        MakeBoard();
    }
    // A process list with `instances` processes named "qmon".
    const std::string proc = workDir_ + "/proc";
    // Process numbers count up from 100: three instances give 100, 101 and 102, each with its name
    // in "comm".
    for (int i = 0; i < instances; ++i) {
        const fs::path dir = fs::path(proc) / std::to_string(100 + i);
        fs::create_directories(dir);
        std::ofstream(dir / "comm") << "qmon\n";
    }
    // With no instances the loop makes nothing, and the process list must still exist, though
    // empty.
    fs::create_directories(proc);

    StartupOptions options;
    options.registry = registry_;
    options.procRoot = proc;
    options.board = chosenBoard;
    options.services.dialogs = &dialogs;
    // Unlike a real exit this returns to its caller, so code after the exit request still runs in
    // a test.
    options.services.exitProcess = [this](int status) {
        exits.push_back(status);
        GracefulExit();
    };
    options.services.launch = [this](const std::vector<std::string>& argv, std::string* error) {
        // Launches may come from any thread, hence the lock. A refused launch is not recorded, so
        // Launched() lists successful ones.
        std::lock_guard lock(launchMutex_);
        if (!launchError.empty()) {
            if (error != nullptr) {
                *error = launchError;
            }
            return false;
        }
        launched_.push_back(argv);
        return true;
    };
    // The hook is noted, not registered, as the test process lives on. The lambda refers to this
    // local, so it must not be called once Start has returned.
    bool hooked = false;
    options.registerExitHook = [&hooked] { hooked = true; };
    StartupResult result = StartQmon(std::move(options));
    if (result.exitStatus && hooked) {
        // The process would end here; its exit hook writes the last line.
        GracefulExit();
    }
    if (result.app && runEvents) {
        QCoreApplication::processEvents();
    }
    return result;
}

// Throws after recording the failure because it must return a reference, and the ASSERT macros
// work only in functions returning void. The message boxes and the error log go into the failure
// text.
Application& AppHarness::StartOk(bool runEvents) {
    StartupResult result = Start(1, runEvents);
    if (!result.app) {
        std::string shown;
        for (const auto& box : dialogs.History()) {
            shown += box.kind + ": " + box.text + "\n";
        }
        ADD_FAILURE() << "start-up failed:\n"
                      << shown << "log:\n"
                      << platform::ReadWholeFile(workDir_ + "/error.out");
        throw std::runtime_error("start-up failed");
    }
    // Held by the fixture so that TearDown decides when it is destroyed.
    app = std::move(result.app);
    return *app;
}

std::vector<std::vector<std::string>> AppHarness::Launched() {
    std::lock_guard lock(launchMutex_);
    return launched_;
}

// A missing log gives an empty list, the same as an empty one.
std::vector<std::string> AppHarness::LogLines() const {
    std::ifstream in(workDir_ + "/error.out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

ui::Widget* WidgetTagged(Application& app, const std::string& section, const std::string& tag) {
    for (const auto& widget : app.objectManager().Objects(section)) {
        const ui::Tags tags = widget->GetTag();
        // Later tags are not compared. The pointer returned stays owned by the object manager.
        if (!tags.empty() && tags.front() == tag) {
            return widget.get();
        }
    }
    return nullptr;
}

std::optional<ui::ItemInfo> ItemWithTag(ui::Canvas& canvas, const std::string& tag) {
    canvas.Flush();
    const std::vector<int> items = canvas.FindWithTag(tag);
    if (items.empty()) {
        return std::nullopt;
    }
    return canvas.Info(items.front());
}

void ClickTag(ui::Canvas& canvas, const std::string& tag) {
    const auto info = ItemWithTag(canvas, tag);
    ASSERT_TRUE(info) << "no canvas item tagged " << tag;
    ui::testing::Pointer pointer(canvas);
    // The centre is cut to whole pixels: x 10 and width 5 give 12.
    pointer.MoveTo(static_cast<int>(info->x + info->width / 2),
                   static_cast<int>(info->y + info->height / 2));
    // Events are processed after each step, so the canvas has handled the pointer's arrival before
    // the press.
    ui::testing::ProcessEvents();
    pointer.Click();
    ui::testing::ProcessEvents();
    pointer.Leave();
    ui::testing::ProcessEvents();
}

void Drag(ui::Canvas& canvas, int x, int y, int dx) {
    ui::testing::Pointer pointer(canvas);
    pointer.MoveTo(x, y);
    ui::testing::ProcessEvents();
    pointer.Press();
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on x + dx: a dx of 20 moves
        // by 2, 5, 7, 10, 12, 15, 17 and 20, whereas dividing first would stop at 16.
        pointer.MoveTo(x + dx * i / steps, y);
        ui::testing::ProcessEvents(1);
    }
    pointer.Release();
    ui::testing::ProcessEvents();
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    return ui::testing::WaitFor(done, ms);
}

void GrabForPeople(QWidget& window, const std::string& name) {
    const char* dir = std::getenv("QMON_GRAB_DIR");
    if (dir == nullptr || *dir == '\0') {
        return;
    }
    window.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

} // namespace qmon::app::testing
