/*
 * Runs queued requests on a set of threads that share one queue. Work handed to a worker goes into
 * that queue, and whichever thread is waiting takes the oldest request. Closing the queue drops
 * the requests still waiting and ends the threads' loops. Each thread holds its own share of the
 * queue, so the queue outlives the manager while a detached thread finishes its last request.
 */
#include "app/thread_manager.h"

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

bool RequestQueue::Take(Request& request) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !requests_.empty(); });
    // Closing wins over waiting work: a closed queue hands out nothing more.
    if (closed_) {
        return false;
    }
    request = std::move(requests_.front());
    requests_.pop_front();
    return true;
}

void RequestQueue::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        requests_.clear();
    }
    ready_.notify_all();
}

void RequestQueue::WorkerStarted() {
    std::lock_guard lock(mutex_);
    ++liveWorkers_;
}

void RequestQueue::WorkerEnded() {
    std::lock_guard lock(mutex_);
    --liveWorkers_;
}

int RequestQueue::LiveWorkers() const {
    std::lock_guard lock(mutex_);
    return liveWorkers_;
}

Worker::Worker(std::shared_ptr<RequestQueue> queue) : queue_(std::move(queue)) {
    // Counted before the thread exists, so its WorkerEnded cannot come first.
    queue_->WorkerStarted();
    thread_ = std::thread(&Worker::run, queue_);
}

Worker::~Worker() {
    // Destroying a std::thread that is still joinable would terminate the program.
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
            // Frees what the finished request captured before Take blocks, perhaps for long.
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
