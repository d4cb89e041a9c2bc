// qmon: the monitor, fan-control and tuning program. It runs with its install directory as
// the working directory; `qmon --help` tells its options.

#include "app/command_line.h"
#include "app/error_log.h"
#include "app/exit_signals.h"
#include "app/startup.h"
#include "ui/window_base.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

QtMessageHandler g_qtDefault = nullptr;

// While the application object is made, a fatal error of the toolkit (no display to
// connect to, no usable platform plugin) ends the program with a clear message on standard
// error and in the error log, and a failure status, instead of an abort.
void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        g_qtDefault(type, context, message);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const std::string text =
        "Cannot open the program's windows: no display could be used (DISPLAY=" +
        std::string(display != nullptr ? display : "") + "). " + message.toStdString();
    std::fprintf(stderr, "qmon: %s\n", text.c_str());
    qmon::app::StartErrorLog();
    qmon::app::AppendErrorLog(text);
    qmon::app::RegisterGracefulExit();
    qmon::app::EndProcess(1);
}

} // namespace

int main(int argc, char** argv) {
    const qmon::app::CommandLine line =
        qmon::app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.error.empty()) {
        std::fprintf(stderr, "qmon: %s\n%s", line.error.c_str(),
                     qmon::app::CommandLineUsage("qmon").c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(qmon::app::CommandLineUsage("qmon").c_str(), stdout);
        return 0;
    }
    qmon::app::CatchExitSignals();
    qmon::ui::PreferXcbOnWayland();
    g_qtDefault = qInstallMessageHandler(OnStartMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(g_qtDefault);
    QApplication::setQuitOnLastWindowClosed(false);
    // Every exit the program asks for (its exit button, a save and reboot, a signal) ends
    // the process at once with the log's exit line: jobs still running on the workers, such
    // as a component call waiting for the board, are cut off, and nothing is torn down
    // under them.
    qmon::app::StartupOptions options;
    options.board = line.board;
    options.services.exitProcess = [](int status) { qmon::app::EndProcess(status); };
    return qmon::app::RunQmon(std::move(options));
}
