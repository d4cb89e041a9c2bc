// qmon-smoke: runs the start-up steps that need no window on the console and reports what
// the board's components answer. It only reads, so it runs beside the program: the
// single-instance check is the program's, not the smoke's.

#include "app/error_log.h"
#include "app/startup_steps.h"
#include "components/component_apis.h"
#include "components/dll_loader.h"
#include "platform/error.h"
#include "platform/message_catalog.h"

#include <cstdio>
#include <string>

namespace {

using qmon::components::DllLoader;

// Prints one line on the library and binds its functions into api. On false nothing was bound, so
// the caller must not call through api. An error thrown by Bind is not caught here, and the
// components after it then go unreported.
template <typename Api>
bool Check(const char* name, const qmon::platform::DynamicLibrary& lib, Api* api) {
    if (lib.IsNull()) {
        std::printf("  %-16s not loaded: %s\n", name, lib.Error().c_str());
        return false;
    }
    *api = Api::Bind(lib);
    std::printf("  %-16s loaded from %s\n", name, lib.Path().c_str());
    return true;
}

// A library that did not load costs only its own details; the checks after it still run. Only
// Senvio and the clock are asked for readings, the others are just loaded and bound.
void ReportComponents(const DllLoader& loader) {
    std::printf("Components:\n");
    qmon::components::TorvelApi torvel;
    qmon::components::QuilmApi quilm;
    qmon::components::SenvioApi senvio;
    qmon::components::VornixApi vornix;
    qmon::components::ClockApi clock;
    qmon::components::SysInfoApi sysinfo;
    Check("Torvel", loader.LoadTorvel(), &torvel);
    Check("Quilm", loader.LoadQuilm(), &quilm);
    // A named local, so the library object stays in scope while functions are called through
    // senvio; the checks that call nothing afterwards pass a temporary.
    const auto senvio_lib = loader.LoadSenvio();
    if (Check("Senvio", senvio_lib, &senvio)) {
        for (const int type : {0, 1, 4}) {
            // A count of zero or below prints nothing for this type.
            const int count = senvio.GetSensorCount(type);
            for (int i = 0; i < count; ++i) {
                std::printf("    sensor type %d #%d id %d: %.2f\n", type, i,
                            senvio.IdentifySensor(type, i), senvio.GetSensorCurrentValue(type, i));
            }
        }
    }
    Check("Vornix", loader.LoadVornixDLL(), &vornix);
    const auto clock_lib = loader.LoadClock();
    if (Check("clock", clock_lib, &clock)) {
        double fsb = 0, pcie = 0, pci = 0;
        // Zero is taken as success. On another result the line is left out, so the initial zeros
        // are not shown as frequencies.
        if (clock.GetCurrentFreq(&fsb, &pcie, &pci) == 0) {
            std::printf("    FSB %.2f MHz, PCI Express %.2f MHz, PCI %.2f MHz\n", fsb, pcie, pci);
        }
    }
    Check("SystemInfoQMON", loader.LoadSysInfo(), &sysinfo);
}

} // namespace

int main() {
    qmon::app::PrepareProcess();
    try {
        auto& registry = qmon::platform::SystemRegistry();
        // The order matters: the install directory is read from the registry, and the message
        // catalog is then installed from that directory.
        const std::string install_dir = qmon::app::ReadInstallDir(registry);
        std::printf("Install directory: %s\n", install_dir.c_str());
        const std::string locale = qmon::app::InstallMessageCatalog(install_dir);
        std::printf("Message catalog: %s\n", locale.empty() ? "(none)" : locale.c_str());
        ReportComponents(DllLoader(registry));
    } catch (const qmon::Error& e) {
        qmon::app::AppendErrorLog(e.what());
        std::fprintf(stderr, "An unexpected error occurred during initialization.\n%s\n", e.what());
        // Status 0 here too, so a script can tell this failure only by the text on standard error
        // or in the log.
        return 0;
    }
    return 0;
}
