#pragma once
// The worker pool: a few threads serving one first-in-first-out request queue. Requests
// are fire-and-forget; a caller that needs a result arranges it inside the callable.
// Requests can also be queued for later: an idle worker keeps time for them, so a timed
// request never involves the GUI thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace qmon {

// The queue shared by the workers of one pool; safe for several producers and consumers.
class RequestQueue {
public:
    using Request = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    void Put(Request request);
    // Queues `request` when `delay` has passed; requests due at the same moment keep their
    // order. An idle worker keeps time for the earliest request, so timed requests of
    // different chains run side by side on different workers.
    void PutAfter(std::chrono::milliseconds delay, Request request);
    // Queues `request` when the clock reaches `at`; as PutAfter otherwise.
    void PutAt(Clock::time_point at, Request request);
    // Waits for the oldest request; returns false once the queue is closed.
    bool Take(Request& request);
    // Drops waiting and timed requests and wakes every waiting worker so that it ends.
    void Close();

    // Bookkeeping of live workers, for the pool's owner and for tests.
    void WorkerStarted();
    void WorkerEnded();
    int LiveWorkers() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Request> requests_;
    std::multimap<Clock::time_point, Request> timed_;
    // The deadlines the waiting time keepers sleep until; a worker becomes a keeper when no
    // keeper wakes early enough for the earliest timed request.
    std::multiset<Clock::time_point> keepers_;
    int waiting_ = 0;
    bool closed_ = false;
    int liveWorkers_ = 0;
};

// The moment about `period` after `now` that lies on the clock's grid of that period: the
// multiple of `period` (counted from the steady clock's epoch) nearest to `now + period`, so
// between half a period and one and a half periods away. Repeating ticks scheduled this way
// fall due together when their periods are the same, whenever each chain started, and so
// share their wake-ups. A period of zero or less gives `now`.
RequestQueue::Clock::time_point AlignedDeadline(RequestQueue::Clock::time_point now,
                                                std::chrono::milliseconds period);

// One worker thread. It runs requests until the queue closes or a request throws; a
// throwing request ends this worker (the error goes to standard error) and no replacement
// is started. The thread does not keep the process alive: it is detached when the worker
// object goes away.
class Worker {
public:
    explicit Worker(std::shared_ptr<RequestQueue> queue);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void performWork(RequestQueue::Request request);
    // Waits for the thread to end; only meaningful after the queue was closed.
    void Join();

private:
    static void run(std::shared_ptr<RequestQueue> queue);

    std::shared_ptr<RequestQueue> queue_;
    std::thread thread_;
};

class ThreadManager {
public:
    explicit ThreadManager(int threadcount);
    // Closes the queue: requests not yet started are dropped, idle workers end, and a job
    // that is running finishes on its own thread without anyone waiting for it.
    ~ThreadManager();
    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // Queues a call of `callable` with copies of `arguments` and returns at once.
    template <class Callable, class... Args> void Do(Callable&& callable, Args&&... arguments) {
        auto request = [fn = std::forward<Callable>(callable),
                        args = std::make_tuple(std::forward<Args>(arguments)...)]() mutable {
            std::apply(fn, args);
        };
        if (last_ != nullptr) {
            last_->performWork(std::move(request));
        } else {
            queue_->Put(std::move(request)); // a pool without workers never runs it
        }
    }

    // Queues a call of `callable` on a worker once `ms` milliseconds have passed.
    template <class Callable> void DoAfter(int ms, Callable&& callable) {
        queue_->PutAfter(std::chrono::milliseconds(ms),
                         RequestQueue::Request(std::forward<Callable>(callable)));
    }

    // Queues a call of `callable` on a worker at the grid point of period `ms` nearest to
    // `ms` milliseconds from now (AlignedDeadline): for repeating ticks of a fixed period.
    template <class Callable> void DoOnGrid(int ms, Callable&& callable) {
        queue_->PutAt(AlignedDeadline(RequestQueue::Clock::now(), std::chrono::milliseconds(ms)),
                      RequestQueue::Request(std::forward<Callable>(callable)));
    }

    // Closes the queue and waits until every worker has ended (tests and orderly exits).
    void StopAndJoin();
    int LiveWorkers() const { return queue_->LiveWorkers(); }

private:
    std::shared_ptr<RequestQueue> queue_;
    std::vector<std::unique_ptr<Worker>> workers_;
    Worker* last_ = nullptr;
};

} // namespace qmon
