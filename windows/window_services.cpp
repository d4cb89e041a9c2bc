#include "windows/window_services.h"

#include "platform/launcher.h"
#include "platform/locale.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace qmon::windows {

namespace {
constexpr const char* kTitle = "Orvane(R) Halvoria";
}

WindowServices CompleteServices(WindowServices services) {
    if (services.dialogs == nullptr) {
        static ui::QtDialogs qtDialogs;
        services.dialogs = &qtDialogs;
    }
    if (!services.exitProcess) {
        services.exitProcess = [](int status) { std::exit(status); };
    }
    if (!services.launch) {
        services.launch = [](const std::vector<std::string>& argv, std::string* error) {
            return platform::LaunchProgram(argv, error);
        };
    }
    if (services.procRoot.empty()) {
        if (const char* sysroot = std::getenv("QMON_SYSROOT")) {
            services.procRoot = sysroot;
        }
    }
    if (!services.localeName) {
        services.localeName = [] { return platform::UserDefaultLocaleName(); };
    }
    return services;
}

void ReportErrors(ui::Dialogs& dialogs, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qmon: %s\n", error.what());
        dialogs.ShowError(kTitle, error.what());
    }
}

} // namespace qmon::windows
