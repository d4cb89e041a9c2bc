/*
 * Passes errors to whichever reporter is installed, or to standard error and the error file when
 * there is none. Function-local statics create the mutex and the reporter on first use, so errors
 * raised during static initialisation still find both.
 */
#include "ui/user_errors.h"

#include "platform/user_error.h"
#include "ui/error_out.h"

#include <cstdio>
#include <mutex>

namespace qmon::ui {
namespace {

std::mutex& ReporterMutex() {
    static std::mutex mutex;
    return mutex;
}

UserErrorReporter& Reporter() {
    static UserErrorReporter reporter;
    return reporter;
}

} // namespace

void SetUserErrorReporter(UserErrorReporter reporter) {
    std::lock_guard lock(ReporterMutex());
    Reporter() = std::move(reporter);
}

void ReportUserError(const std::string& shown, const std::string& logged) {
    UserErrorReporter reporter;
    {
        // Copied under the lock but called after its release, so a reporter may itself report or
        // replace the reporter without deadlock.
        std::lock_guard lock(ReporterMutex());
        reporter = Reporter();
    }
    if (reporter) {
        reporter(shown, logged);
        return;
    }
    std::fprintf(stderr, "qmon: %s\n", logged.c_str());
    AppendToErrorOut(logged);
}

void ReportUserError(const std::exception& error) {
    ReportUserError(ShownText(error), error.what());
}

bool RunUserAction(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        ReportUserError(error);
    }
    return false;
}

} // namespace qmon::ui
