/*
 * Keeps the join count of each thread and one security flag for the process. The two initialisers
 * first ask the test seam for an injected failure and return it before touching any state.
 * Security can be set only on a thread that has joined.
 */
#include "platform/cimv2/com.h"

#include "platform/cimv2/test_seam.h"

#include <atomic>

namespace qmon::cimv2 {
namespace {

// Trivially destructible, so a thread's state needs no clean-up at thread exit.
struct ThreadState {
    // The model below has meaning only while this is above 0; once the count is back to 0 the
    // thread may join with the other model.
    int joins = 0;
    Apartment model = Apartment::MultiThreaded;
};

thread_local ThreadState tThread;

std::atomic<bool> gSecuritySet{false};

} // namespace

namespace detail {
void ResetSecurityFlag() {
    gSecuritySet.store(false);
}
} // namespace detail

HRESULT CoInitializeThread(Apartment model) {
    if (const auto hr = testing::TakeInjectedFailure(testing::Step::ThreadInit)) {
        return *hr;
    }
    if (tThread.joins > 0) {
        if (tThread.model != model) {
            return kRPC_E_CHANGED_MODE;
        }
        ++tThread.joins;
        return kS_FALSE;
    }
    tThread.model = model;
    tThread.joins = 1;
    return kS_OK;
}

void CoUninitializeThread() {
    // A surplus call is ignored, so the count cannot go negative.
    if (tThread.joins > 0) {
        --tThread.joins;
    }
}

bool ThreadHasJoined() {
    return tThread.joins > 0;
}

HRESULT CoInitializeSecurityDefault() {
    if (const auto hr = testing::TakeInjectedFailure(testing::Step::Security)) {
        return *hr;
    }
    if (!ThreadHasJoined()) {
        return kCO_E_NOTINITIALIZED;
    }
    // The exchange is atomic, so of several threads racing here exactly one gets kS_OK.
    bool expected = false;
    return gSecuritySet.compare_exchange_strong(expected, true) ? kS_OK : kRPC_E_TOO_LATE;
}

} // namespace qmon::cimv2
