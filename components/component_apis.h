#pragma once
// Typed tables of the board components' calls. A table is bound from a loaded library (every
// call must be exported) or filled by hand with fakes in tests; the core calls the components
// only through these tables.

#include "components/clock.h"
#include "components/component_calls.h"
#include "components/quilm.h"
#include "components/senvio.h"
#include "components/sysinfo_component.h"
#include "components/torvel.h"
#include "components/vornix.h"
#include "platform/dynamic_library.h"

namespace qmon::components {

// One member per call, null until bound.
#define QMON_CALL_MEMBER(type, name) type name = nullptr;

// Each table: its calls, Bind (throws qmon::Error("DLL_LOAD_ERROR", ...) naming a missing
// export) and Complete (every call set, as a table filled by hand must be).
#define QMON_CALL_TABLE(Table, CALLS)                                                              \
    struct Table {                                                                                 \
        CALLS(QMON_CALL_MEMBER)                                                                    \
        static Table Bind(const platform::DynamicLibrary& lib);                                    \
        bool Complete() const;                                                                     \
    };

QMON_CALL_TABLE(TorvelApi, QMON_TORVEL_CALLS)
QMON_CALL_TABLE(QuilmApi, QMON_QUILM_CALLS)
QMON_CALL_TABLE(SenvioApi, QMON_SENVIO_CALLS)
QMON_CALL_TABLE(VornixApi, QMON_VORNIX_CALLS)
QMON_CALL_TABLE(ClockApi, QMON_CLOCK_CALLS)
QMON_CALL_TABLE(SysInfoApi, QMON_SYSINFO_CALLS)

#undef QMON_CALL_TABLE
#undef QMON_CALL_MEMBER

} // namespace qmon::components
