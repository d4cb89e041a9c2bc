#pragma once
// The per-thread WMI state: a locator and, once a namespace is selected, a connection.
// Records live in a thread-local storage slot that the library allocates when loaded; a
// thread's record is set up when the library loads (for the loading thread) or at the
// thread's first call, and released when the thread ends. Unloading releases only the
// unloading thread's record.

#include "platform/cimv2/wbem.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace qmon::wendry {

struct ThreadRecord {
    std::unique_ptr<cimv2::Locator> locator;
    std::unique_ptr<cimv2::Services> services; // absent until a namespace is selected
};

// Allocates the slot and sets up the calling thread's record. On failure returns the
// failing HRESULT: the library then refuses every call with that value as last error.
std::optional<cimv2::HRESULT> LoadLibraryState();
// Frees the calling thread's record (with its COM clean-up) and releases the slot. Other
// threads' records are not touched: at process exit those threads may be inside a call.
// They stay alive until the process ends.
void UnloadLibraryState();

// The calling thread's record, set up at its first call. Without a record the result
// says what to report: the set-up's HRESULT at the first failing call (or the library's
// load failure), 1003 afterwards.
struct RecordLookup {
    ThreadRecord* record = nullptr;
    std::uint32_t failure = 0;
};
RecordLookup CurrentRecord();

// The set-up steps (COM for the thread, process security, locator); throws CallFailure.
std::unique_ptr<ThreadRecord> SetUpRecord();
// Releases the connection and the locator and leaves COM for the calling thread.
void ReleaseRecord(std::unique_ptr<ThreadRecord> record);

} // namespace qmon::wendry
