#include "app/startup_steps.h"

#include "app/error_log.h"
#include "platform/locale.h"
#include "platform/message_catalog.h"
#include "platform/process_list.h"

namespace qmon::app {

void PrepareProcess() {
    platform::InitializeProgramLocale();
    StartErrorLog();
    RegisterGracefulExit();
}

std::string ReadInstallDir(const platform::Registry& registry) {
    return registry.GetString(platform::kAppKey, "InstallDir");
}

std::string InstallMessageCatalog(const std::string& install_dir) {
    return platform::InstallCatalog("qmon", install_dir + "/lang");
}

bool AnotherInstanceRuns(const std::string& proc_root) {
    return platform::CountProcessesNamed(kProgramName, proc_root) > 1;
}

} // namespace qmon::app
