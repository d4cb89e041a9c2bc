#pragma once
// The exit signals on the GUI thread: the thread that runs the event loop runs the
// program's exit for a caught signal (signal_catcher.h catches them). A signal that arrives
// before the event loop runs is remembered and acted on as soon as it does.

#include "app/signal_catcher.h"

#include <functional>

namespace qmon::app {

// Hands the caught signals to the GUI thread: `exit` runs there with status 0 once an event
// loop runs, also for a signal caught earlier. The handlers stay armed. Call once, after the
// application object exists (it catches the signals itself if CatchExitSignals was not
// called).
void InstallExitSignals(std::function<void(int status)> exit);

} // namespace qmon::app
