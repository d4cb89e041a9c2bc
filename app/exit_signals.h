#pragma once
// SIGTERM, SIGINT and SIGHUP end the program in order: the handler only writes a byte to a
// pipe, and the GUI thread, woken by it, runs the program's exit. A signal that arrives
// before the event loop runs is remembered and acted on as soon as it does. Should the GUI
// thread not get to it within a moment (held up in a component call), a watcher thread
// ends the process itself, with the error log's exit line.

#include <functional>

namespace qmon::app {

// Catches the exit signals from here on (the pipe and the handlers; no Qt needed). Call
// first thing in main, so that a signal during start-up is never lost.
void CatchExitSignals();

// Hands the caught signals to the GUI thread: `exit` runs there with status 0 once an event
// loop runs, also for a signal caught earlier. The handlers stay armed. Call once, after the
// application object exists (it catches the signals itself if CatchExitSignals was not
// called).
void InstallExitSignals(std::function<void(int status)> exit);

// Ends the process at once with `status`: standard output and error are flushed and the
// quick-exit hooks run (the error log's exit line), nothing else. Jobs running on worker
// threads are cut off; nothing is torn down under them and nothing waits for them.
[[noreturn]] void EndProcess(int status);

} // namespace qmon::app
