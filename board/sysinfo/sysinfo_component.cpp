// SystemInfoQMON: the virtual board's system-information component. SysInfoCreate reads
// the board's sysroot once into a tree; the other calls (sysinfo_calls.cpp) walk that tree.

#include "board/components/component_call.h"
#include "board/sysinfo/sysinfo_calls.h"
#include "platform/locale.h"

QMON_BOARD_ATTACH("SystemInfoQMON")

QmonSysInfoNode* SysInfoCreate(void) {
    try {
        const std::string dir = qmon::board::BoardDirectoryFromEnvironment();
        {
            // Opening the board creates it when the directory is new, with its sysroot.
            qmon::board::Session session(dir, false);
            if (session.faults().calls.count("SysInfoCreate") != 0) {
                return nullptr;
            }
        }
        return qmon::board::sysinfo::NewSysInfoRoot(qmon::board::sysinfo::BuildInfoTree(
            dir + "/sysroot", qmon::platform::UserDefaultLocaleName()));
    } catch (const std::exception& e) {
        qmon::board::ReportCallError("SysInfoCreate", e.what());
    } catch (...) {
        qmon::board::ReportCallError("SysInfoCreate", "unknown error");
    }
    return nullptr;
}

namespace qmon::board::sysinfo {

// The board's injected fault for `call`, if any.
std::optional<std::int32_t> SysInfoCallFault(const char* call) {
    try {
        const Faults f = ReadFaultsQuietly(BoardDirectoryFromEnvironment());
        if (const auto it = f.calls.find(call); it != f.calls.end()) {
            return static_cast<std::int32_t>(it->second);
        }
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace qmon::board::sysinfo
