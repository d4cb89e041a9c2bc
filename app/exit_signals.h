#pragma once
// SIGTERM and SIGINT end the program in order: the handler only writes a byte to a pipe, and
// the GUI thread, woken by it, runs the program's exit.

#include <functional>

namespace qmon::app {

// Installs the handlers; `exit` runs on the GUI thread with status 0. Call once, after the
// application object exists.
void InstallExitSignals(std::function<void(int status)> exit);

} // namespace qmon::app
