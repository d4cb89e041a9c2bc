/*
 * Holds one injected result per step, plus counters, in a single process-wide state. Injections
 * change under a mutex; TakeInjectedFailure first reads an atomic flag and takes the lock only
 * when some injection is active. The counters are atomics and bypass the mutex.
 */
#include "platform/cimv2/test_seam.h"

#include "platform/cimv2/never_destroyed.h"

#include <array>
#include <atomic>
#include <mutex>

namespace qmon::cimv2 {
namespace detail {
void ResetSecurityFlag(); // com.cpp
} // namespace detail

namespace testing {
namespace {

// Get is the last Step, so its value plus one sizes the table; a step added after it would index
// past the end.
constexpr std::size_t kSteps = static_cast<std::size_t>(Step::Get) + 1;

struct Injection {
    bool active = false;
    HRESULT hr = kS_OK;
    int remaining = -1; // negative: unlimited
};

struct SeamState {
    std::mutex mutex;
    std::array<Injection, kSteps> injections{};
    std::atomic<bool> any{false}; // fast path: nothing injected
    std::atomic<std::uint64_t> queries{0};
    std::atomic<int> locators{0};
    std::atomic<int> connections{0};
};

// Never destroyed: callers release objects from their own exit hooks.
SeamState& State() {
    static NeverDestroyed<SeamState> state;
    return state.get();
}

// Call with the mutex held after changing an active flag: a stale false would make
// TakeInjectedFailure skip a live injection.
void RefreshAny(SeamState& s) {
    bool any = false;
    for (const auto& i : s.injections) {
        any = any || i.active;
    }
    s.any.store(any, std::memory_order_release);
}

} // namespace

void InjectFailure(Step step, HRESULT hr, int times) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // With times 0 the entry is stored inactive, which cancels an earlier injection for the step.
    s.injections[static_cast<std::size_t>(step)] = Injection{times != 0, hr, times};
    RefreshAny(s);
}

void ClearInjectedFailures() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.injections.fill(Injection{});
    RefreshAny(s);
}

std::uint64_t QueryCount() {
    return State().queries.load();
}
void ResetQueryCount() {
    State().queries.store(0);
}
void ResetProcessSecurity() {
    detail::ResetSecurityFlag();
}

std::optional<HRESULT> TakeInjectedFailure(Step step) {
    auto& s = State();
    if (!s.any.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    std::lock_guard lock(s.mutex);
    auto& inj = s.injections[static_cast<std::size_t>(step)];
    if (!inj.active) {
        return std::nullopt;
    }
    const HRESULT hr = inj.hr;
    // With times 2, the first call leaves 1 and the second reaches 0 and deactivates the entry,
    // yet both return hr. A negative count is not decremented.
    if (inj.remaining > 0 && --inj.remaining == 0) {
        inj.active = false;
        RefreshAny(s);
    }
    return hr;
}

void CountQuery() {
    State().queries.fetch_add(1);
}

int LiveLocators() {
    return State().locators.load();
}
int LiveConnections() {
    return State().connections.load();
}
void CountLocator(int delta) {
    State().locators.fetch_add(delta);
}
void CountConnection(int delta) {
    State().connections.fetch_add(delta);
}

} // namespace testing
} // namespace qmon::cimv2
