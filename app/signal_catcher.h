#pragma once
// SIGTERM, SIGINT and SIGHUP end the program in order: the handler only writes a byte to a
// pipe that the GUI thread watches (exit_signals.h) and wakes a watcher thread. Should the
// GUI thread not get to it within a moment (held up in a component call), the watcher ends
// the process itself, with the error log's exit line; a firmware write that has begun
// (platform/uninterrupted_write.h) is let finish first. Needs no Qt.

namespace qmon::app {

// Catches the exit signals from here on (the pipe, the handlers and the watcher). Call first
// thing in main, so that a signal during start-up is never lost. Later calls do nothing.
void CatchExitSignals();

// The pipe's read end, readable once a signal was caught; -1 before CatchExitSignals.
int ExitSignalPipe();

// Ends the process at once with `status`: standard output and error are flushed and the
// quick-exit hooks run (the error log's exit line), nothing else. Jobs running on worker
// threads are cut off; nothing is torn down under them and nothing waits for them.
[[noreturn]] void EndProcess(int status);

} // namespace qmon::app
