#pragma once
// The calls of a system-information component (components/sysinfo_component.h) over a tree
// of facts: the walk of the root's children and of each category's instances, the copies
// into the caller's buffers, one lock per tree; no exception crosses the C boundary. The
// virtual board's component and the host board's share them: each library defines
// SysInfoCreate (where its tree comes from, handed over with NewSysInfoRoot) and
// SysInfoCallFault.

#include "board/sysinfo/info_tree.h"
#include "components/sysinfo_component.h"

#include <cstdint>
#include <optional>

namespace qmon::board::sysinfo {

// A root node that owns `tree`, as SysInfoCreate returns it; SysInfoRelease frees it.
QmonSysInfoNode* NewSysInfoRoot(InfoTree tree);

// Defined by each library: a status to answer to `call` in place of its result (the
// virtual board's injected faults), or nothing.
std::optional<std::int32_t> SysInfoCallFault(const char* call);

} // namespace qmon::board::sysinfo
