#include "app/signal_catcher.h"

#include "platform/error.h"
#include "platform/uninterrupted_write.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

namespace qmon::app {

namespace {

int g_pipe[2] = {-1, -1};
sem_t g_caught;

// How long the GUI thread has to end the program after a signal before the watcher does.
constexpr auto kGrace = std::chrono::milliseconds(700);

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    const ssize_t written = ::write(g_pipe[1], &byte, 1);
    (void)written; // a full pipe already holds a pending exit
    ::sem_post(&g_caught);
    errno = saved;
}

// The GUI thread can be held up in a component call that waits for the board another
// process holds; the signal must still end the program, with the log's exit line. A save
// that is writing the firmware is not cut in two: it ends first.
void WatchSignals() {
    while (::sem_wait(&g_caught) != 0) {
    }
    std::this_thread::sleep_for(kGrace);
    platform::EndWrites();
    EndProcess(0);
}

} // namespace

void CatchExitSignals() {
    if (g_pipe[0] >= 0) {
        return;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw Error("cannot create the signal pipe");
    }
    ::sem_init(&g_caught, 0, 0);
    std::thread(WatchSignals).detach();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

int ExitSignalPipe() {
    return g_pipe[0];
}

void EndProcess(int status) {
    std::fflush(nullptr);
    std::quick_exit(status);
}

} // namespace qmon::app
