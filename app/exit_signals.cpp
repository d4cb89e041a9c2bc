#include "app/exit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace qmon::app {

namespace {

// While an exit is pending and an event loop runs, ask it to end. A loop asked to end
// before the program's own loop started (a message box during start-up) does not carry the
// request over, so it is repeated until the process is gone.
void RequestExit(const std::function<void(int)>& exit) {
    if (QThread::currentThread()->loopLevel() > 0) {
        exit(0);
    }
}

} // namespace

void InstallExitSignals(std::function<void(int status)> exit) {
    CatchExitSignals();
    const int pipe = ExitSignalPipe();
    QCoreApplication* application = QCoreApplication::instance();
    auto* notifier = new QSocketNotifier(pipe, QSocketNotifier::Read, application);
    auto* retry = new QTimer(application);
    retry->setInterval(10);
    QObject::connect(retry, &QTimer::timeout, retry, [exit] { RequestExit(exit); });
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [retry, exit, pipe] {
        char buffer[16];
        while (::read(pipe, buffer, sizeof buffer) > 0) {
        }
        RequestExit(exit);
        retry->start();
    });
}

} // namespace qmon::app
