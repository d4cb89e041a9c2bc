#include "app/startup_steps.h"

#include "app/error_log.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "platform/message_catalog.h"
#include "platform/process_list.h"

namespace qmon::app {

void PrepareProcess() {
    platform::InitializeProgramLocale();
    StartErrorLog();
    RegisterGracefulExit();
}

std::string ReadInstallDir(const platform::Registry& registry, const std::string& registryFile) {
    try {
        return registry.GetString(platform::kAppKey, "InstallDir");
    } catch (const Error& error) {
        // The log names the file, so that whoever reads it knows what to fix.
        throw Error(error.Kind(), error.Text() + " (registry file " + registryFile +
                                      "; `cmake --install` writes the installer's values)");
    }
}

std::string InstallMessageCatalog(const std::string& install_dir) {
    try {
        return platform::InstallCatalog("qmon", install_dir + "/lang");
    } catch (const Error& error) {
        // A catalog that cannot be used is no reason not to start: texts stay as written.
        AppendErrorLog(error.what() + std::string(" (texts are shown untranslated)"));
        return "";
    }
}

bool AnotherInstanceRuns(const std::string& proc_root) {
    return platform::CountProcessesNamed(kProgramName, proc_root) > 1;
}

} // namespace qmon::app
