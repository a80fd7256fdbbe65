#pragma once
// The pool for blocking background work: at most `max_threads` jobs run at once, further
// jobs wait their turn first in, first out. Threads are started only when a job finds no
// idle thread, and an idle thread ends after `idle_linger`. When the last running job ends
// with none waiting, `when_idle` (if given) runs on that job's thread, outside the pool's lock.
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
    static constexpr std::chrono::milliseconds DEFAULT_IDLE_LINGER = std::chrono::seconds(10);

    explicit JobPool(std::size_t max_threads = DEFAULT_MAX_THREADS,
                     std::chrono::milliseconds idle_linger = DEFAULT_IDLE_LINGER,
                     std::function<void()> when_idle = {});
    ~JobPool() override;
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    void submit(std::function<void()> job) override;
    bool busy() const override { return threads() > idle_threads(); }

    // Threads alive at this moment (running a job or idle).
    std::size_t threads() const;
    // Threads waiting for a job.
    std::size_t idle_threads() const;

    struct State;  // shared by the pool and its detached threads

private:
    std::shared_ptr<State> state_;
};

}  // namespace vigilor
