#pragma once
// Test seam of the provider: failures injected into any step, a count of the queries run,
// and a reset of the process-wide security state. Safe to call from any thread. Its state
// is process-wide, never destroyed and has no per-thread part, so it neither runs at
// thread or process exit nor keeps a library that contains it loaded.

#include "platform/cimv2/hresult.h"

#include <cstdint>
#include <optional>

namespace qmon::cimv2::testing {

enum class Step {
    ThreadInit,   // CoInitializeThread
    Security,     // CoInitializeSecurityDefault
    Locator,      // CreateLocator
    Connect,      // Locator::ConnectServer
    ProxyBlanket, // Services::SetProxyBlanket
    Query,        // Services::ExecQuery
    Next,         // Enumerator::Next
    Get,          // ClassObject::Get
};

// The step returns `hr` instead of doing its work, for the next `times` calls (any
// thread), or for every call when `times` is negative. Replaces an earlier injection.
void InjectFailure(Step step, HRESULT hr, int times = -1);
void ClearInjectedFailures();

// The number of ExecQuery calls since the start or the last reset (failed ones too).
std::uint64_t QueryCount();
void ResetQueryCount();

// Forgets that the process security was set, so the next CoInitializeSecurityDefault
// answers kS_OK again.
void ResetProcessSecurity();

// Locators and connections alive now (to show that callers release them).
int LiveLocators();
int LiveConnections();

// Used by the provider: the injected result for `step`, consuming one use.
std::optional<HRESULT> TakeInjectedFailure(Step step);
// Used by the provider: counts one query.
void CountQuery();
// Used by the provider: object life.
void CountLocator(int delta);
void CountConnection(int delta);

} // namespace qmon::cimv2::testing
