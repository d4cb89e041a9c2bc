#include "app/startup.h"

#include "app/error_log.h"
#include "app/exit_signals.h"
#include "app/qt_translations.h"
#include "app/startup_steps.h"
#include "cooling/cooling.h"
#include "engine/cmos.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "platform/message_catalog.h"
#include "ui/user_errors.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <exception>

namespace qmon::app {

namespace {

constexpr const char* kIconFile = "QMON.ico";
constexpr const char* kSplashFile = "grfx/splashscreen.bmp";
constexpr const char* kSkinFile = "QMON.cfg";
constexpr int kWorkers = 2;
constexpr ui::Point kMasterLocation{100, 350};

// The catalog for the second instance's warning; without the log, a failure only leaves the
// warning untranslated.
void InstallCatalogQuietly() {
    try {
        InstallQtTranslations(
            platform::InstallCatalog("qmon", ReadInstallDir(platform::SystemRegistry()) + "/lang"));
    } catch (const std::exception&) {
    }
}

// A machine that shows nothing to watch starts all the same; the log says why its gauges
// stay empty.
void ReportMissingSensors(const engine::QMONEngine& engine, const tuning::Models& models) {
    if (engine.board() == components::Board::kHost && models.cooling &&
        models.cooling->TempList().empty() && models.cooling->FanList().empty()) {
        AppendErrorLog("The host board: no sensors found (this computer reports no "
                       "temperature or fan through hwmon); the gauges stay empty");
    }
}

} // namespace

// The stages of start-up, each run under its failure handler.
struct Startup {
    StartupOptions options;
    std::unique_ptr<Application> app = std::make_unique<Application>();

    // Shows the stage's box, logs the error and gives the status to end with.
    StartupResult Fail(const std::string& message, const std::exception& error) {
        AppendErrorLog(error.what());
        app->services_.dialogs->ShowError(kTitle, message);
        // What was built is torn down before the program ends.
        app.reset();
        return {nullptr, 0};
    }

    // The board to run on; set in stage 0.
    components::Board board = components::Board::kVirtual;

    void Construct() {
        Application& a = *app;
        a.monitor_ = std::make_unique<windows::Monitor>(a.services_);
        a.monitor_->setWindowIcon(QIcon(QString::fromLatin1(kIconFile)));
        a.splash_ = std::make_unique<SplashScreen>(a.monitor_.get(), kSplashFile);
        EngineParts parts;
        parts.registry = options.registry.get();
        parts.components = options.components;
        parts.board = board;
        ProgramEngine built = MakeProgramEngine(std::move(parts));
        a.engine_ = std::move(built.engine);
        a.models_ = std::move(built.models);
        ReportMissingSensors(*a.engine_, a.models_);
        a.threads_ = std::make_unique<ThreadManager>(kWorkers);
        a.windowMgr_ = std::make_unique<ui::WManager>(a.threads_.get());
        a.windowMgr_->RememberPositionIn(platform::SystemRegistry());
        a.config_ = std::make_unique<ui::IniFile>(a.engine().CMOS().DBCSFlag, kSkinFile,
                                                  platform::UserDefaultLocaleName());
        a.objectMgr_ = std::make_unique<ui::OManager>(*a.config_);
    }

    void BuildInterface() {
        Application& a = *app;
        windows::Monitor& monitor = *a.monitor_;
        monitor.Initialize(a.threads_.get(), *a.config_, *a.objectMgr_, a.engine(), a.models_,
                           *a.windowMgr_);
        monitor.setWindowTitle(QString::fromLatin1(kTitle));
        a.windowMgr_->RegisterMasterWindow(&monitor, kMasterLocation);
        a.windowMgr_->SetupWindowDrag(monitor.canvas(), "drag");
        a.fanTray_ =
            std::make_unique<windows::FanTray>(&monitor, a.threads_.get(), *a.config_,
                                               *a.objectMgr_, a.engine(), a.models_, *a.windowMgr_);
        a.windowMgr_->RegisterSlaveWindow(a.fanTray_.get());
        a.windowMgr_->SetupTrayOpen(a.fanTray_.get());
        // An error a user's action raises anywhere in the windows is shown and logged; it
        // never leaves the event loop.
        ui::SetUserErrorReporter([&a](const std::string& shown, const std::string& logged) {
            AppendErrorLog(logged);
            a.services_.dialogs->ShowError(kTitle, shown);
        });
        // The terminal is closed at start: only its tab strip shows. It is built once the main
        // window is up (Render), or at once when asked for before that.
        a.makeTerminal_ = [&a] {
            return std::make_unique<windows::Terminal>(a.monitor_.get(), a.threads_.get(),
                                                       *a.config_, *a.objectMgr_, a.engine(),
                                                       a.models_, a.services_);
        };
    }

    void Render() {
        Application& a = *app;
        a.monitor_->RenderContent(windows::Monitor::kPage);
        a.fanTray_->RenderContent(windows::FanTray::kPage);
        a.monitor_->show();
        a.fanTray_->show();
        a.monitor_->raise();
        a.monitor_->activateWindow();
        // Its picture is not needed again.
        a.splash_->hide();
        a.splash_.reset();
        // The terminal follows from the event loop, after the windows above are mapped. Its
        // timer goes with the main window should the program end first.
        QTimer::singleShot(0, a.monitor_.get(), [&a] { a.terminal(); });
    }

    StartupResult Run() {
        // The process first. The locale comes after the QApplication, which sets its own.
        platform::InitializeProgramLocale();
        if (options.registry) {
            platform::SetSystemRegistry(options.registry);
        }
        app->services_ = windows::CompleteServices(options.services);
        // The running instance's log is not touched: a second one is told before the log is
        // started and ends without writing to it.
        if (AnotherInstanceRuns(options.procRoot)) {
            InstallCatalogQuietly();
            app->services_.dialogs->ShowWarning(kTitle, _(kAnotherInstanceMessage));
            return {nullptr, 0};
        }
        StartErrorLog();
        if (options.registerExitHook) {
            options.registerExitHook();
        } else {
            RegisterGracefulExit();
        }

        // Stage 0: install directory and catalog (no translation yet).
        try {
            const std::string installDir = ReadInstallDir(platform::SystemRegistry());
            // The toolkit's own texts follow the program's language.
            InstallQtTranslations(InstallMessageCatalog(installDir));
            std::string fallback;
            board = components::AvailableBoard(
                components::ChooseBoard(options.board, platform::SystemRegistry()), installDir,
                &fallback);
            if (!fallback.empty()) {
                AppendErrorLog(fallback);
            }
        } catch (const std::exception& error) {
            AppendErrorLog(error.what());
            app->services_.dialogs->ShowError(kTitle, kStageInitMessage);
            return {nullptr, 0};
        }
        try {
            Construct();
        } catch (const std::exception& error) {
            return Fail(_(kStageInitMessage), error);
        }
        try {
            BuildInterface();
        } catch (const std::exception& error) {
            return Fail(_(kStageInterfaceMessage), error);
        }
        try {
            Render();
        } catch (const std::exception& error) {
            return Fail(_(kStageRenderMessage), error);
        }
        return {std::move(app), std::nullopt};
    }
};

Application::~Application() {
    ui::SetUserErrorReporter({});
    // Ticks stop before the windows go, and the windows before the models they read.
    StopWorkers();
    terminal_.reset();
    fanTray_.reset();
    splash_.reset(); // a child of the main window: it goes first
    monitor_.reset();
    objectMgr_.reset();
    config_.reset();
    windowMgr_.reset();
    threads_.reset();
    models_ = {}; // the models stand on the engine
    engine_.reset();
}

windows::Terminal* Application::terminal() {
    if (!terminal_ && makeTerminal_) {
        BuildTerminal();
    }
    return terminal_.get();
}

void Application::BuildTerminal() {
    const auto make = std::move(makeTerminal_);
    makeTerminal_ = nullptr;
    try {
        std::unique_ptr<windows::Terminal> built = make();
        built->RenderContent(windows::Terminal::kPage);
        // Registered only once it is complete: the window group never holds a terminal that
        // failed. Mapped, it is stacked under the main window and the main window keeps the
        // focus (the window group's map rule).
        windowMgr_->RegisterSlaveWindow(built.get());
        terminal_ = std::move(built);
        terminal_->show();
    } catch (const std::exception& error) {
        AppendErrorLog(error.what());
        services_.dialogs->ShowError(kTitle, _(kStageInterfaceMessage));
        services_.exitProcess(0);
    }
}

void Application::StopWorkers() {
    if (threads_) {
        threads_->StopAndJoin();
    }
}

StartupResult StartQmon(StartupOptions options) {
    Startup startup{std::move(options)};
    return startup.Run();
}

int RunQmon(StartupOptions options) {
    if (!options.services.exitProcess) {
        options.services.exitProcess = [](int status) { QCoreApplication::exit(status); };
    }
    // Installed before start-up so a signal that arrives while the windows are being built
    // ends the program in order as soon as the event loop runs.
    InstallExitSignals(options.services.exitProcess);
    StartupResult started = StartQmon(std::move(options));
    if (started.exitStatus) {
        return *started.exitStatus;
    }
    const int status = QApplication::exec();
    started.app.reset();
    return status;
}

} // namespace qmon::app
