#pragma once
// A reading pass: the readings one update tick takes on one thread. The tick opens a pass
// around feeding its pages; a model whose one hardware query serves several gauges asks the
// hardware once per pass (PassCache) and answers the pass's other gauges from that answer,
// so every gauge still shows what the hardware held during this tick. Outside a pass every
// question goes to the hardware.

#include <cstdint>
#include <mutex>
#include <utility>

namespace qmon::platform {

class ReadingPass {
public:
    // Opens a pass on the calling thread; inside a pass already open there, joins it.
    ReadingPass();
    ~ReadingPass();
    ReadingPass(const ReadingPass&) = delete;
    ReadingPass& operator=(const ReadingPass&) = delete;

    // The pass open on the calling thread, 0 when none is. Every pass of the process has
    // an id of its own.
    static std::uint64_t Current();

private:
    bool opened_ = false;
};

// One reading shared by the gauges of a pass; safe to use from several threads (a pass of
// another thread never sees this pass's reading). A reading that throws is not kept.
template <class T> class PassCache {
public:
    template <class Read> T Get(Read&& read) {
        const std::uint64_t pass = ReadingPass::Current();
        if (pass != 0) {
            std::lock_guard lock(mutex_);
            if (pass_ == pass) {
                return value_;
            }
        }
        T value = std::forward<Read>(read)();
        if (pass != 0) {
            std::lock_guard lock(mutex_);
            pass_ = pass;
            value_ = value;
        }
        return value;
    }

    // Forgets the reading: the next question asks the hardware, also within the same pass
    // (after a write that changes what it would answer).
    void Forget() {
        std::lock_guard lock(mutex_);
        pass_ = 0;
    }

private:
    std::mutex mutex_;
    std::uint64_t pass_ = 0;
    T value_{};
};

} // namespace qmon::platform
