// SystemInfoQMON on the host board: the machine's own facts (DMI, SMBIOS tables, /proc)
// below $QMON_SYSROOT, in the tree and through the calls the virtual board's component uses.
// A file only root may read (the serial numbers of /sys/class/dmi/id) leaves its key
// "Unknown"; nothing about it is an error.

#include "board/sysinfo/sysinfo_calls.h"
#include "host/components/host_board.h"
#include "platform/locale.h"

QMON_HOST_ATTACH

QmonSysInfoNode* SysInfoCreate(void) {
    try {
        const std::string root = qmon::host::HostRoot();
        return qmon::board::sysinfo::NewSysInfoRoot(qmon::board::sysinfo::BuildInfoTree(
            root.empty() ? "/" : root, qmon::platform::UserDefaultLocaleName()));
    } catch (const std::exception& e) {
        qmon::host::ReportHostCallError("SysInfoCreate", e.what());
    } catch (...) {
        qmon::host::ReportHostCallError("SysInfoCreate", "unknown error");
    }
    return nullptr;
}

namespace qmon::board::sysinfo {

// Nothing is injected on a real machine.
std::optional<std::int32_t> SysInfoCallFault(const char*) {
    return std::nullopt;
}

} // namespace qmon::board::sysinfo
