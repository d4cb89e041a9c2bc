#pragma once
// Runs one pass of work on a thread of its own, again and again with a pause between the
// passes, until it is destroyed. The host board reads its sensors this way, so that no
// caller of a component waits for a file read.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qmon::host {

class Sampler {
public:
    // Starts the thread; the first pass runs after one interval (the caller ran one itself).
    Sampler(std::function<void()> pass, std::chrono::milliseconds interval);
    // Stops the thread, waiting for a pass under way to end.
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    std::chrono::milliseconds Interval() const;
    // The pause from now on; the pause under way ends early when it is shorter.
    void SetInterval(std::chrono::milliseconds interval);

private:
    void Run();

    std::function<void()> pass_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::milliseconds interval_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace qmon::host
