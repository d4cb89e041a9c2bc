#include "platform/uninterrupted_write.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace qmon::platform {

namespace {

// The number of open writes, or -1 once the process is ending. Trivially destructible: a
// thread may still use it while the process exits.
std::atomic<int> g_writes{0};

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

UninterruptedWrite::UninterruptedWrite() {
    int open = g_writes.load();
    for (;;) {
        if (open < 0) {
            // The process ends at any moment; this write must not begin.
            Pause();
            open = g_writes.load();
            continue;
        }
        if (g_writes.compare_exchange_weak(open, open + 1)) {
            return;
        }
    }
}

UninterruptedWrite::~UninterruptedWrite() {
    g_writes.fetch_sub(1);
}

bool WritesInProgress() {
    return g_writes.load() > 0;
}

void EndWrites() {
    for (;;) {
        int none = 0;
        if (g_writes.compare_exchange_weak(none, -1) || none < 0) {
            return;
        }
        Pause();
    }
}

} // namespace qmon::platform
