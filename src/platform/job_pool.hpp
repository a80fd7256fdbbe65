#pragma once
// The pool for blocking background work. Jobs given to submit() run at most `max_threads` at
// once; further ones wait their turn first in, first out. Jobs given to submit_ahead() start
// before every waiting one, on up to `ahead_threads` threads beyond that limit, so that a
// paste's own lookups never wait for refreshes that block at a service's pace. Threads are
// started only when a job finds no idle thread, and an idle thread ends after
// `idle_linger`. When the last running job ends with none waiting, `when_idle` (if given)
// runs on that job's thread, outside the pool's lock.
//
// Jobs are never joined or cancelled. The threads are detached and share the queue with
// the pool through a shared state, so destroying the pool returns at once: queued jobs
// that have not started are dropped, running jobs finish on their own (or end with the
// process when it exits first).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "core/records/jobs.hpp"

namespace vigilor {

class JobPool final : public JobRunner {
public:
    static constexpr std::size_t DEFAULT_MAX_THREADS = 512;
    static constexpr std::size_t DEFAULT_AHEAD_THREADS = 32;
    static constexpr std::chrono::milliseconds DEFAULT_IDLE_LINGER = std::chrono::seconds(10);

    explicit JobPool(std::size_t max_threads = DEFAULT_MAX_THREADS,
                     std::chrono::milliseconds idle_linger = DEFAULT_IDLE_LINGER,
                     std::function<void()> when_idle = {}, std::size_t ahead_threads = DEFAULT_AHEAD_THREADS);
    ~JobPool() override;
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    void submit(std::function<void()> job) override;
    void submit_ahead(std::function<void()> job) override;
    bool busy() const override { return threads() > idle_threads(); }

    // Threads alive at this moment (running a job or idle).
    std::size_t threads() const;
    // Threads waiting for a job.
    std::size_t idle_threads() const;

    struct State;  // shared by the pool and its detached threads

private:
    void enqueue(std::function<void()> job, bool ahead);

    std::shared_ptr<State> state_;
};

}  // namespace vigilor
