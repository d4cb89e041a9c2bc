/*
 * Calls the pass on a thread that sleeps on a condition variable until the interval is over or it
 * is told to stop. mutex_ guards the interval and the stop flag and is released during the pass,
 * so changing the interval does not wait for the work.
 */
#include "host/sensors/sampler.h"

namespace qmon::host {

// thread_ is declared last in the class, so the members Run() uses exist before the thread starts.
Sampler::Sampler(std::function<void()> pass, std::chrono::milliseconds interval)
    : pass_(std::move(pass)), interval_(interval), thread_([this] { Run(); }) {}

Sampler::~Sampler() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::chrono::milliseconds Sampler::Interval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

void Sampler::SetInterval(std::chrono::milliseconds interval) {
    {
        std::lock_guard lock(mutex_);
        interval_ = interval;
    }
    wake_.notify_all();
}

void Sampler::Run() {
    std::unique_lock lock(mutex_);
    auto started = std::chrono::steady_clock::now();
    for (;;) {
        // The pause ends when the interval since the last pass is over, however often the
        // interval changes meanwhile.
        while (!stop_ && std::chrono::steady_clock::now() < started + interval_) {
            wake_.wait_until(lock, started + interval_);
        }
        if (stop_) {
            return;
        }
        // Taken before the pass: at an interval of 1000 ms, a pass of 300 ms leaves a pause of 700
        // ms.
        started = std::chrono::steady_clock::now();
        lock.unlock();
        pass_();
        lock.lock();
    }
}

} // namespace qmon::host
