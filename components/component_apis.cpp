/*
 * Fills the tables of component calls from loaded libraries and tells whether a table is full.
 * Both functions of each table are generated from that component's call list, so a call added to a
 * list is bound and checked with no change here. Bind throws at the first missing export, so a
 * table it returns has every pointer set. The pointers lead into the library and are usable only
 * while it stays loaded.
 */
#include "components/component_apis.h"

#include "components/dunvarra_type_defs.h"
#include "platform/error.h"

namespace qmon::components {
namespace {

// Looks up one export, failing with the loader's error kind when it is missing.
class Binder {
public:
    explicit Binder(const platform::DynamicLibrary& lib) : lib_(lib) {
        if (lib_.IsNull()) {
            throw Error(error_kind::kDllLoad,
                        "cannot bind the calls of an unloaded library " + lib_.Path());
        }
    }

    template <typename Fn> void operator()(Fn& slot, const char* name) const {
        slot = lib_.Function<Fn>(name);
        if (slot == nullptr) {
            throw Error(error_kind::kDllLoad, lib_.Path() + " does not export " + name);
        }
    }

private:
    // Held by reference, so the library must outlive the Binder; Bind uses one only as a local.
    const platform::DynamicLibrary& lib_;
};

} // namespace

// Relies on the locals `bind` and `api` of Bind. The member's name doubles as the export's name:
// GetClockMode would give bind(api.GetClockMode, "GetClockMode").
#define QMON_BIND_CALL(type, name) bind(api.name, #name);
// Each call appends one more && test to the leading `true` in Complete, so a single null pointer
// makes the result false.
#define QMON_CALL_SET(type, name) &&api_.name != nullptr

#define QMON_CALL_TABLE_DEFINITIONS(Table, CALLS)                                                  \
    Table Table::Bind(const platform::DynamicLibrary& lib) {                                       \
        const Binder bind(lib);                                                                    \
        Table api;                                                                                 \
        CALLS(QMON_BIND_CALL)                                                                      \
        return api;                                                                                \
    }                                                                                              \
    bool Table::Complete() const {                                                                 \
        const Table& api_ = *this;                                                                 \
        return true CALLS(QMON_CALL_SET);                                                          \
    }

QMON_CALL_TABLE_DEFINITIONS(TorvelApi, QMON_TORVEL_CALLS)
QMON_CALL_TABLE_DEFINITIONS(QuilmApi, QMON_QUILM_CALLS)
QMON_CALL_TABLE_DEFINITIONS(SenvioApi, QMON_SENVIO_CALLS)
QMON_CALL_TABLE_DEFINITIONS(VornixApi, QMON_VORNIX_CALLS)
QMON_CALL_TABLE_DEFINITIONS(ClockApi, QMON_CLOCK_CALLS)
QMON_CALL_TABLE_DEFINITIONS(SysInfoApi, QMON_SYSINFO_CALLS)

} // namespace qmon::components
