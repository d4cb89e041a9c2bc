#include "platform/threads/thread_manager.h"

#include <exception>
#include <iostream>

namespace qmon {

void RequestQueue::Put(Request request) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        requests_.push_back(std::move(request));
    }
    ready_.notify_one();
}

void RequestQueue::PutAfter(std::chrono::milliseconds delay, Request request) {
    PutAt(Clock::now() + delay, std::move(request));
}

RequestQueue::Clock::time_point AlignedDeadline(RequestQueue::Clock::time_point now,
                                                std::chrono::milliseconds period) {
    using Clock = RequestQueue::Clock;
    const auto step = std::chrono::duration_cast<Clock::duration>(period);
    if (step <= Clock::duration::zero()) {
        return now;
    }
    const auto target = (now + step).time_since_epoch();
    auto grid = target / step * step; // the grid point at or before the target
    if (target - grid >= step - (target - grid)) {
        grid += step; // the one after is nearer (or as near)
    }
    return Clock::time_point(grid);
}

void RequestQueue::PutAt(Clock::time_point when, Request request) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        const auto at = timed_.emplace(when, std::move(request));
        // A new earliest deadline that no sleeping keeper wakes for is handed to an idle
        // worker, also when a worker queued it from inside a job: that job may outlast the
        // deadline (a component call that blocks, or a job that fails), and ticks of other
        // chains must not wait behind it.
        const bool kept = !keepers_.empty() && *keepers_.begin() <= at->first;
        wake = at == timed_.begin() && !kept && waiting_ > 0;
    }
    if (wake) {
        ready_.notify_all();
    }
}

bool RequestQueue::Take(Request& request) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed_) {
            return false;
        }
        const auto now = Clock::now();
        const bool unkept =
            !timed_.empty() && (keepers_.empty() || timed_.begin()->first < *keepers_.begin());
        if (!requests_.empty()) {
            request = std::move(requests_.front());
            requests_.pop_front();
            // Work left behind, or timed requests nobody keeps time for, go to a sleeper.
            if (waiting_ > 0 && (!requests_.empty() || unkept)) {
                ready_.notify_one();
            }
            return true;
        }
        if (!timed_.empty() && timed_.begin()->first <= now) {
            // The next timed request must not wait until this one returns: if nobody keeps
            // time for it, a sleeper does.
            request = std::move(timed_.begin()->second);
            timed_.erase(timed_.begin());
            if (waiting_ > 0 && !timed_.empty() &&
                (keepers_.empty() || timed_.begin()->first < *keepers_.begin())) {
                ready_.notify_one();
            }
            return true;
        }
        ++waiting_;
        if (unkept) {
            const Clock::time_point deadline = timed_.begin()->first;
            const auto keeper = keepers_.insert(deadline);
            ready_.wait_until(lock, deadline);
            keepers_.erase(keeper);
        } else {
            ready_.wait(lock);
        }
        --waiting_;
    }
}

void RequestQueue::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        requests_.clear();
        timed_.clear();
    }
    ready_.notify_all();
}

void RequestQueue::WorkerStarted() {
    std::lock_guard lock(mutex_);
    ++liveWorkers_;
}

void RequestQueue::WorkerEnded() {
    {
        std::lock_guard lock(mutex_);
        --liveWorkers_;
    }
    // The worker may have been the one to keep time for a request it queued.
    ready_.notify_all();
}

int RequestQueue::LiveWorkers() const {
    std::lock_guard lock(mutex_);
    return liveWorkers_;
}

Worker::Worker(std::shared_ptr<RequestQueue> queue) : queue_(std::move(queue)) {
    queue_->WorkerStarted();
    thread_ = std::thread(&Worker::run, queue_);
}

Worker::~Worker() {
    if (thread_.joinable()) {
        thread_.detach();
    }
}

void Worker::performWork(RequestQueue::Request request) {
    queue_->Put(std::move(request));
}

void Worker::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Worker::run(std::shared_ptr<RequestQueue> queue) {
    RequestQueue::Request request;
    try {
        while (queue->Take(request)) {
            request();
            request = nullptr;
        }
    } catch (const std::exception& error) {
        std::cerr << "Exception in worker thread: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "Exception in worker thread: unknown error" << std::endl;
    }
    queue->WorkerEnded();
}

ThreadManager::ThreadManager(int threadcount) : queue_(std::make_shared<RequestQueue>()) {
    for (int i = 0; i < threadcount; ++i) {
        workers_.push_back(std::make_unique<Worker>(queue_));
        last_ = workers_.back().get();
    }
}

ThreadManager::~ThreadManager() {
    queue_->Close();
}

void ThreadManager::StopAndJoin() {
    queue_->Close();
    for (auto& worker : workers_) {
        worker->Join();
    }
}

} // namespace qmon
