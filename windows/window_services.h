#pragma once
// What the windows need from the process around them: message boxes, ending the program,
// starting outside programs, the /proc tree of the performance counters and the user's
// locale. The program passes the real ones; tests pass their own.

#include "ui/dialogs.h"

#include <functional>
#include <string>
#include <vector>

namespace qmon::windows {

struct WindowServices {
    ui::Dialogs* dialogs = nullptr;
    // Ends the program with a status; the exit hook appends the log's last line.
    std::function<void(int status)> exitProcess;
    // Starts a program (argument vector) without waiting; false with a reason on failure.
    std::function<bool(const std::vector<std::string>& argv, std::string* error)> launch;
    // Prefix of "/proc/..." for the performance counters ("" is the system); left empty,
    // the sysroot named by $QMON_SYSROOT (the virtual board's) when it is set.
    std::string procRoot;
    // The user's default locale name (help files).
    std::function<std::string()> localeName;
};

// Fills what is left empty with the program's own: Qt message boxes, the process exit,
// posix_spawn and the environment's locale.
WindowServices CompleteServices(WindowServices services);

// Runs a user's action; an error is shown in an error box and logged, through the one path
// of the windows' errors (ui/user_errors.h).
void ReportErrors(const std::function<void()>& action);

} // namespace qmon::windows
