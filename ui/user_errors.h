#pragma once
// The one way out for an error that a user's action raises in the windows: a canvas handler,
// a counter's arrows, a combo box's choice, a button's action or a timer. Nothing thrown
// there leaves the event loop: the error is shown in a box (in the user's words when it has
// them) and written to the error log (kind, call and status). Safe from any thread.

#include <exception>
#include <functional>
#include <string>

namespace qmon::ui {

// (text for the box, line for the log).
using UserErrorReporter = std::function<void(const std::string& shown, const std::string& logged)>;

// The program sets a box and the log; until then, and after it is cleared, errors go to
// standard error and "error.out".
void SetUserErrorReporter(UserErrorReporter reporter);

void ReportUserError(const std::string& shown, const std::string& logged);
// The box shows ShownText(error), the log what().
void ReportUserError(const std::exception& error);

// Runs `action`; what it throws is reported and goes no further. False when it threw.
bool RunUserAction(const std::function<void()>& action);

} // namespace qmon::ui
