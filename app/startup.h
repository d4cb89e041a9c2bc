#pragma once
// The program's start-up on the GUI: locale, error log, exit hook, install directory,
// message catalog, single instance, then the construction stage (main window, splash,
// engine, worker pool, window group, skin, widgets), the interface stage (main window, fan
// tray) and the render stage, which shows them. The terminal, closed at start, is built from
// the event loop once the main window is up, or at once when something asks for it first. A
// failure in a stage (the terminal's building included) shows its error box, logs the error
// and ends the program with status 0.

#include "app/engine_setup.h"
#include "app/splash_screen.h"
#include "components/board_choice.h"
#include "engine/component_provider.h"
#include "platform/registry.h"
#include "platform/threads/thread_manager.h"
#include "ui/object_manager.h"
#include "ui/skin_file.h"
#include "ui/window_manager.h"
#include "windows/fan_tray.h"
#include "windows/monitor.h"
#include "windows/terminal.h"
#include "windows/window_services.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qmon::app {

inline constexpr const char* kTitle = "Orvane(R) Halvoria";
inline constexpr const char* kStageInitMessage =
    "An unexpected error occurred during initialization.";
inline constexpr const char* kStageInterfaceMessage =
    "An unexpected error occurred while initializing the interface.";
inline constexpr const char* kStageRenderMessage =
    "An unexpected error occurred while loading the software's interface.";
inline constexpr const char* kAnotherInstanceMessage =
    "Another instance of Orvane(R) Halvoria is already running. Click OK to exit.";

struct StartupOptions {
    // Null: the registry file of the machine. Otherwise it becomes the process's registry.
    std::shared_ptr<platform::Registry> registry;
    // Null: the component libraries of the install directory.
    std::shared_ptr<engine::ComponentProvider> components;
    // The board the command line names; absent: the registry's "Board", else the virtual
    // board. A host board whose libraries are not installed falls back to the virtual board.
    std::optional<components::Board> board;
    // Where the single-instance check looks for processes.
    std::string procRoot = "/proc";
    // Message boxes, program exit, launcher, counters (left empty: the program's own).
    windows::WindowServices services;
    // Registers the exit hook (the program: GracefulExit at process exit).
    std::function<void()> registerExitHook;
};

// Everything start-up built; lives until the program ends.
class Application {
public:
    Application() = default;
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    windows::Monitor* monitor() const { return monitor_.get(); }
    windows::FanTray* fanTray() const { return fanTray_.get(); }
    // Builds the terminal first when it is not built yet; null when its building failed (the
    // program is then ending).
    windows::Terminal* terminal();
    engine::QMONEngine& engine() const { return *engine_; }
    const tuning::Models& models() const { return models_; }
    ThreadManager& threads() const { return *threads_; }
    ui::WManager& windowManager() const { return *windowMgr_; }
    ui::OManager& objectManager() const { return *objectMgr_; }
    const windows::WindowServices& services() const { return services_; }

    // Stops the worker pool; windows and models stay until destruction.
    void StopWorkers();

private:
    friend struct Startup;
    // Builds, renders and shows the terminal; on failure shows the interface stage's box, logs
    // the error and ends the program.
    void BuildTerminal();

    windows::WindowServices services_;
    std::unique_ptr<windows::Monitor> monitor_;
    std::unique_ptr<SplashScreen> splash_;
    std::unique_ptr<engine::QMONEngine> engine_;
    tuning::Models models_;
    std::unique_ptr<ThreadManager> threads_;
    std::unique_ptr<ui::WManager> windowMgr_;
    std::unique_ptr<ui::IniFile> config_;
    std::unique_ptr<ui::OManager> objectMgr_;
    std::unique_ptr<windows::FanTray> fanTray_;
    std::unique_ptr<windows::Terminal> terminal_;
    // What the terminal is built with; cleared once it was tried.
    std::function<std::unique_ptr<windows::Terminal>()> makeTerminal_;
};

struct StartupResult {
    // The running program, when start-up got through.
    std::unique_ptr<Application> app;
    // The status to end the program with, when start-up ended it.
    std::optional<int> exitStatus;
};

// The whole start-up but the event loop. A QApplication must exist.
StartupResult StartQmon(StartupOptions options);

// The whole program: start-up, then the event loop until an exit. Returns the exit status.
int RunQmon(StartupOptions options = {});

} // namespace qmon::app
