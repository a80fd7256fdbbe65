// The blocking job pool: limit, order, lazily started named threads, the hook run when it
// falls idle, no waiting at destruction.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "platform/job_pool.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

// A gate jobs wait at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // Jobs now inside pass(): raised before a job blocks and lowered as it leaves, always under
    // the mutex.
    std::size_t waiting = 0;

    void pass() {
        std::unique_lock lock(mutex);
        ++waiting;
        // Jobs and the test wait on the same condition variable, so each wake-up makes every
        // waiter check its own predicate again.
        changed.notify_all();
        // Nothing sets open back to false, so a job that arrives after release() goes straight
        // through.
        changed.wait(lock, [&] { return open; });
        --waiting;
    }
    bool wait_for_waiting(std::size_t n) {
        std::unique_lock lock(mutex);
        // Returns false after 20 s, so a pool that starts too few jobs fails the test instead of
        // hanging it.
        return changed.wait_for(lock, 20s, [&] { return waiting >= n; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Counts finished jobs or hook runs. The count never falls, so a test waits for the running total,
// not for the jobs added since its last wait.
struct Counter {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t count = 0;
    void add() {
        std::lock_guard lock(mutex);
        ++count;
        done.notify_all();
    }
    bool wait_for(std::size_t n) {
        std::unique_lock lock(mutex);
        return done.wait_for(lock, 20s, [&] { return count >= n; });
    }
};

TEST(JobPool, RunsAtMost512AtOnceAndTheRestWait) {
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<Counter>();
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    JobPool pool;
    for (int i = 0; i < 520; ++i) {
        pool.submit([gate, finished, &running, &most] {
            const int now = ++running;
            int seen = most.load();
            // Raises the maximum without a lock. A failed exchange reloads seen: if jobs with now
            // 4 and 5 both read 3 and 5 is stored first, the job with 4 then sees 5 and stops.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            gate->pass();
            // Comes before add(), so once 520 jobs are counted none of them touches the test's
            // local atomics any more.
            --running;
            finished->add();
        });
    }
    ASSERT_TRUE(gate->wait_for_waiting(512));
    std::this_thread::sleep_for(50ms);  // give a 513th job the chance it must not get
    EXPECT_EQ(most.load(), 512);
    EXPECT_EQ(pool.threads(), 512u);
    gate->release();
    ASSERT_TRUE(finished->wait_for(520));
    // The eight jobs left over have run by now, and they must not have pushed the maximum up
    // either.
    EXPECT_EQ(most.load(), 512);
}

TEST(JobPool, WaitingJobsStartFirstInFirstOut) {
    // With a single thread the order in which jobs start is also the order in which they record
    // themselves.
    JobPool pool(1);
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<Counter>();
    std::mutex order_mutex;
    std::vector<int> order;
    // Holds the only thread, so the numbered jobs pile up in the queue until the gate opens.
    pool.submit([gate] { gate->pass(); });
    for (int i = 0; i < 20; ++i)
        pool.submit([i, &order_mutex, &order, finished] {
            {
                std::lock_guard lock(order_mutex);
                order.push_back(i);
            }
            // Counted after the push, so a count of 20 means the whole order has been recorded.
            finished->add();
        });
    ASSERT_TRUE(gate->wait_for_waiting(1));
    gate->release();
    ASSERT_TRUE(finished->wait_for(20));
    std::lock_guard lock(order_mutex);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

// Jobs ahead run while every thread of the jobs behind blocks, in their order, and start
// before the jobs behind that were waiting when they came.
TEST(JobPool, JobsAheadNeverWaitForBlockedJobsBehind) {
    // One thread for the jobs behind and one for those ahead, which keeps the order within each
    // group exact.
    JobPool pool(1, 10s, {}, 1);
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<Counter>();
    std::mutex order_mutex;
    std::vector<std::string> order;
    auto job = [&order_mutex, &order, finished](std::string name) {
        return [name, &order_mutex, &order, finished] {
            {
                std::lock_guard lock(order_mutex);
                order.push_back(name);
            }
            finished->add();
        };
    };
    pool.submit([gate] { gate->pass(); });
    ASSERT_TRUE(gate->wait_for_waiting(1));
    for (const char* name : {"b1", "b2", "b3"}) pool.submit(job(name));
    for (const char* name : {"a1", "a2", "a3"}) pool.submit_ahead(job(name));
    ASSERT_TRUE(finished->wait_for(3));  // the gate is still shut
    {
        std::lock_guard lock(order_mutex);
        EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "a3"}));
    }
    // One thread is blocked at the gate. The other ran the jobs ahead and, with a 10 s idle limit,
    // is still there.
    EXPECT_EQ(pool.threads(), 2u);
    gate->release();
    ASSERT_TRUE(finished->wait_for(6));
    std::lock_guard lock(order_mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2", "b3"}));
}

TEST(JobPool, ThreadsStartAsNeededAreNamedAndIdleOnesEnd) {
    JobPool pool(512, 100ms);
    EXPECT_EQ(pool.threads(), 0u);
    auto finished = std::make_shared<Counter>();
    std::string name;
    pool.submit([&name, finished] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        finished->add();
    });
    ASSERT_TRUE(finished->wait_for(1));
    // Reading name without a lock is sound: the job wrote it before add(), and wait_for() took the
    // same mutex afterwards.
    EXPECT_EQ(name, "vigilor-job");
    EXPECT_EQ(pool.threads(), 1u);
    // Jobs one after another reuse the idle thread.
    for (int i = 0; i < 5; ++i) {
        // The finished job's thread goes back to waiting before the next job arrives.
        for (int w = 0; w < 400 && pool.idle_threads() == 0; ++w) std::this_thread::sleep_for(5ms);
        pool.submit([finished] { finished->add(); });
        // The first job already counts as one, so the round with i = 0 waits for 2 and the last, i
        // = 4, for 6.
        ASSERT_TRUE(finished->wait_for(2 + static_cast<std::size_t>(i)));
    }
    EXPECT_EQ(pool.threads(), 1u);
    // Polls for up to 2 s (400 times 5 ms), well beyond the 100 ms idle limit.
    for (int i = 0; i < 400 && pool.threads() > 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(pool.threads(), 0u);
}

TEST(JobPool, FallingIdleRunsTheHookOnceAfterTheLastJob) {
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<Counter>();
    auto idle = std::make_shared<Counter>();
    std::atomic<std::size_t> finished_before_hook{0};
    JobPool pool(4, 10s, [&finished_before_hook, finished, idle] {
        {
            std::lock_guard lock(finished->mutex);
            finished_before_hook = finished->count;
        }
        // Comes last, so a test woken by this count sees the number stored above.
        idle->add();
    });
    for (int i = 0; i < 10; ++i)  // four run, six wait their turn
        pool.submit([gate, finished] {
            gate->pass();
            finished->add();
        });
    ASSERT_TRUE(gate->wait_for_waiting(4));
    gate->release();
    ASSERT_TRUE(finished->wait_for(10));
    ASSERT_TRUE(idle->wait_for(1));
    // A hook run when the first thread ran out of work, with others still busy, could have seen
    // fewer than 10.
    EXPECT_EQ(finished_before_hook, 10u);
    pool.submit([finished] { finished->add(); });  // idle again after one more job
    ASSERT_TRUE(idle->wait_for(2));
    // Leaves time for a surplus hook run to show up before the exact count is checked.
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(idle->mutex);
    EXPECT_EQ(idle->count, 2u);
}

TEST(JobPool, DestroyingThePoolDoesNotWaitForRunningJobs) {
    // Shared ownership matters here: the job outlives the pool, and its own copies keep the gate
    // and the counter alive.
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<Counter>();
    {
        JobPool pool;
        pool.submit([gate, finished] {
            gate->pass();
            finished->add();
        });
        // Makes sure the job is running, not just queued, when the pool is destroyed.
        ASSERT_TRUE(gate->wait_for_waiting(1));
    }  // returns while the job still waits at the gate
    {
        std::lock_guard lock(finished->mutex);
        EXPECT_EQ(finished->count, 0u);
    }
    gate->release();
    EXPECT_TRUE(finished->wait_for(1));  // the job still finishes on its own
}

}  // namespace
}  // namespace vigilor
