/*
 * Numbers passes from one process-wide counter, starting at 1, and keeps the open one per thread;
 * only the object that opened a pass closes it.
 */
#include "platform/reading_pass.h"

#include <atomic>

namespace qmon::platform {
namespace {

std::atomic<std::uint64_t> lastPass{0};
thread_local std::uint64_t currentPass = 0;

} // namespace

ReadingPass::ReadingPass() {
    if (currentPass == 0) {
        currentPass = lastPass.fetch_add(1, std::memory_order_relaxed) + 1;
        opened_ = true;
    }
}

ReadingPass::~ReadingPass() {
    if (opened_) {
        currentPass = 0;
    }
}

std::uint64_t ReadingPass::Current() {
    return currentPass;
}

} // namespace qmon::platform
