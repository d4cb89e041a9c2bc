#include "platform/threads/thread_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qmon {
namespace {

// A gate that jobs wait at until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Records what the jobs did, in order, and lets the test wait for a count.
class Journal {
public:
    void Add(int value) {
        std::lock_guard lock(mutex_);
        entries_.push_back(value);
        changed_.notify_all();
    }
    bool WaitForSize(std::size_t size) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return entries_.size() >= size; });
    }
    std::vector<int> Entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> entries_;
};

TEST(ThreadManager, DoReturnsBeforeTheJobRunsEvenWhenAllWorkersAreBusy) {
    ThreadManager pool(2);
    Gate gate;
    Journal started;
    for (int i = 0; i < 3; ++i) {
        pool.Do([&, i] {
            started.Add(i);
            gate.Wait();
        });
    }
    // Two run at once; the third waits in the queue.
    ASSERT_TRUE(started.WaitForSize(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(started.Entries().size(), 2u);
    gate.Open();
    ASSERT_TRUE(started.WaitForSize(3));
    EXPECT_EQ(started.Entries().back(), 2);
    pool.StopAndJoin();
}

TEST(ThreadManager, JobsStartInTheOrderQueued) {
    ThreadManager pool(1);
    Journal journal;
    for (int i = 0; i < 20; ++i) {
        pool.Do([&journal](int value) { journal.Add(value); }, i);
    }
    ASSERT_TRUE(journal.WaitForSize(20));
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(journal.Entries(), expected);
    pool.StopAndJoin();
}

TEST(ThreadManager, AFailingJobEndsOneWorkerAndTheOtherGoesOn) {
    ThreadManager pool(2);
    Journal journal;
    pool.Do([] { throw std::runtime_error("job failed"); });
    for (int i = 0; i < 5; ++i) {
        pool.Do([&journal, i] { journal.Add(i); });
    }
    ASSERT_TRUE(journal.WaitForSize(5));
    for (int i = 0; i < 100 && pool.LiveWorkers() != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(pool.LiveWorkers(), 1);
    pool.StopAndJoin();
    EXPECT_EQ(pool.LiveWorkers(), 0);
}

TEST(ThreadManager, ArgumentsAreCopiedAtTheCall) {
    ThreadManager pool(1);
    Journal journal;
    int value = 7;
    pool.Do([&journal](int v) { journal.Add(v); }, value);
    value = 8;
    ASSERT_TRUE(journal.WaitForSize(1));
    EXPECT_EQ(journal.Entries().front(), 7);
    pool.StopAndJoin();
}

TEST(ThreadManagerTimed, TimedJobsRunInDueOrderWithoutHoldingUpOthers) {
    ThreadManager pool(2);
    Journal journal;
    const auto start = std::chrono::steady_clock::now();
    pool.DoAfter(300, [&journal] { journal.Add(3); });
    pool.DoAfter(100, [&journal] { journal.Add(2); });
    pool.Do([&journal] { journal.Add(1); });
    ASSERT_TRUE(journal.WaitForSize(3));
    EXPECT_EQ(journal.Entries(), (std::vector<int>{1, 2, 3}));
    // Never early (no upper bound: a loaded machine may be late).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    pool.StopAndJoin();
}

TEST(ThreadManagerTimed, ADueJobWaitsForAFreeWorkerAndThenRuns) {
    for (int workers : {1, 2}) {
        ThreadManager pool(workers);
        Gate gate;
        Journal journal;
        for (int i = 0; i < workers; ++i) {
            pool.Do([&gate] { gate.Wait(); }); // every worker busy, none keeps time
        }
        pool.DoAfter(10, [&journal] { journal.Add(1); });
        pool.DoAfter(20, [&journal] { journal.Add(2); });
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_TRUE(journal.Entries().empty()) << workers;
        gate.Open();
        ASSERT_TRUE(journal.WaitForSize(2)) << workers;
        EXPECT_EQ(journal.Entries(), (std::vector<int>{1, 2})) << workers;
        pool.StopAndJoin();
    }
}

TEST(ThreadManagerTimed, AnEarlierTimedJobWakesTheWorkerKeepingTime) {
    ThreadManager pool(1);
    Journal journal;
    pool.DoAfter(60'000, [&journal] { journal.Add(2); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the worker sleeps a minute
    pool.DoAfter(10, [&journal] { journal.Add(1); });
    ASSERT_TRUE(journal.WaitForSize(1));
    EXPECT_EQ(journal.Entries(), (std::vector<int>{1}));
    pool.StopAndJoin(); // drops the job still a minute away, without waiting for it
    EXPECT_EQ(journal.Entries(), (std::vector<int>{1}));
}

TEST(ThreadManagerTimed, AChainReArmedFromItsOwnJobKeepsRunningBesideALaterTimer) {
    for (int workers : {1, 2}) {
        ThreadManager pool(workers);
        Journal journal;
        pool.DoAfter(60'000, [&journal] { journal.Add(-1); }); // an idle worker sleeps on it
        std::function<void(int)> tick = [&](int n) {
            journal.Add(n);
            if (n < 5) {
                pool.DoAfter(5, [&tick, n] { tick(n + 1); });
            }
        };
        pool.DoAfter(5, [&tick] { tick(1); });
        ASSERT_TRUE(journal.WaitForSize(5)) << workers;
        EXPECT_EQ(journal.Entries(), (std::vector<int>{1, 2, 3, 4, 5})) << workers;
        pool.StopAndJoin();
    }
}

// A tick that blocks (a component call waiting for the board) must not hold up the ticks
// of other chains while the second worker is idle: whether the blocked worker queued the
// next tick itself or took the due tick that then blocked.
TEST(ThreadManagerTimed, TicksOfTwoChainsRunSideBySide) {
    enum class Blocker { QueuesTheOtherTick, TakesTheEarlierTick };
    for (const Blocker blocker : {Blocker::QueuesTheOtherTick, Blocker::TakesTheEarlierTick}) {
        ThreadManager pool(2);
        Gate gate;
        Journal journal;
        if (blocker == Blocker::QueuesTheOtherTick) {
            pool.Do([&] {
                pool.DoAfter(20, [&journal] { journal.Add(2); });
                gate.Wait();
            });
        } else {
            pool.DoAfter(10, [&gate] { gate.Wait(); });
            pool.DoAfter(40, [&journal] { journal.Add(2); });
        }
        const bool ranBesideTheBlockedTick = journal.WaitForSize(1);
        gate.Open();
        EXPECT_TRUE(ranBesideTheBlockedTick) << static_cast<int>(blocker);
        pool.StopAndJoin();
    }
}

TEST(AlignedDeadline, RepeatingTicksOfOnePeriodFallDueTogether) {
    using Clock = RequestQueue::Clock;
    using std::chrono::milliseconds;
    const auto at = [](int ms) { return Clock::time_point(milliseconds(ms)); };
    struct Case {
        int now;
        int period;
        int due;
    };
    const Case cases[] = {
        {0, 500, 500},    {1, 500, 500},      {249, 500, 500},    {250, 500, 1000},
        {499, 500, 1000}, {1'020, 500, 1500}, {1'260, 500, 2000}, {7, 25, 25},
        {13, 25, 50},     {100, 0, 100},      {100, -5, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlignedDeadline(at(c.now), milliseconds(c.period)), at(c.due))
            << c.now << " + " << c.period;
    }
    // Two chains that started at different moments: after one tick each they are due at
    // the same moment, and stay so, each tick between half and one and a half periods away.
    auto first = AlignedDeadline(at(3), milliseconds(500));
    auto second = AlignedDeadline(at(180), milliseconds(500));
    for (int tick = 0; tick < 4; ++tick) {
        EXPECT_EQ(first, second);
        first = AlignedDeadline(first + milliseconds(2), milliseconds(500)); // ran 2 ms late
        second = AlignedDeadline(second + milliseconds(30), milliseconds(500));
    }
    EXPECT_EQ(first, at(2500));
}

TEST(ThreadManagerTimed, ATimedJobQueuedByAFailingJobStillRuns) {
    ThreadManager pool(2);
    Journal journal;
    pool.Do([&] {
        pool.DoAfter(20, [&journal] { journal.Add(1); });
        throw std::runtime_error("job failed after queueing");
    });
    EXPECT_TRUE(journal.WaitForSize(1));
    pool.StopAndJoin();
}

} // namespace
} // namespace qmon
