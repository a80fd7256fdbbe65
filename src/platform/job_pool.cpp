#include "job_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <pthread.h>

namespace vigilor {

struct JobPool::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> ahead;   // started first, on any thread
    std::deque<std::function<void()>> behind;  // at most max_threads of them running
    std::size_t max_threads = 0;
    std::size_t thread_limit = 0;  // max_threads and the threads kept for jobs ahead
    std::chrono::milliseconds idle_linger{};
    std::function<void()> when_idle;
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t running_ahead = 0;
    std::size_t running_behind = 0;
    std::size_t in_hook = 0;   // threads running when_idle
    bool hook_again = false;   // the pool fell idle again while when_idle ran
    bool closed = false;

    // Whether a waiting job may start now. mutex held.
    bool startable() const { return !ahead.empty() || (!behind.empty() && running_behind < max_threads); }
    // The threads the jobs running and waiting can keep busy. mutex held.
    std::size_t wanted() const {
        return running_ahead + ahead.size() + std::min(running_behind + behind.size(), max_threads);
    }
};

namespace {

void run_worker(std::shared_ptr<JobPool::State> state) {
    pthread_setname_np(pthread_self(), "vigilor-job");
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        const bool woke = state->wake.wait_for(lock, state->idle_linger,
                                               [&] { return state->closed || state->startable(); });
        --state->idle;
        if (!woke || state->closed) break;
        const bool ahead = !state->ahead.empty();
        auto& queue = ahead ? state->ahead : state->behind;
        auto job = std::move(queue.front());
        queue.pop_front();
        ++(ahead ? state->running_ahead : state->running_behind);
        lock.unlock();
        job();
        job = nullptr;  // whatever the job captured goes before the lock is taken again
        lock.lock();
        if (ahead) {
            --state->running_ahead;
        } else {
            --state->running_behind;
            // A place among the jobs behind came free: an idle thread may take it while this
            // one goes on to a job ahead.
            if (!state->behind.empty() && !state->ahead.empty()) state->wake.notify_one();
        }
        // The last running job, with none waiting: the pool falls idle. A thread still running
        // the hook for the time before runs it once more when it is done.
        if (state->when_idle && state->ahead.empty() && state->behind.empty() &&
            state->threads - state->idle - state->in_hook == 1) {
            if (state->in_hook > 0) {
                state->hook_again = true;
            } else {
                ++state->in_hook;
                do {
                    state->hook_again = false;
                    lock.unlock();
                    state->when_idle();
                    lock.lock();
                } while (state->hook_again);
                --state->in_hook;
            }
        }
    }
    --state->threads;
}

}  // namespace

JobPool::JobPool(std::size_t max_threads, std::chrono::milliseconds idle_linger, std::function<void()> when_idle,
                 std::size_t ahead_threads)
    : state_(std::make_shared<State>()) {
    state_->max_threads = max_threads == 0 ? 1 : max_threads;
    state_->thread_limit = state_->max_threads + ahead_threads;
    state_->idle_linger = idle_linger;
    state_->when_idle = std::move(when_idle);
}

JobPool::~JobPool() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        state_->ahead.clear();
        state_->behind.clear();
    }
    state_->wake.notify_all();
}

void JobPool::submit(std::function<void()> job) { enqueue(std::move(job), false); }

void JobPool::submit_ahead(std::function<void()> job) { enqueue(std::move(job), true); }

void JobPool::enqueue(std::function<void()> job, bool ahead) {
    bool start_thread = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return;
        (ahead ? state_->ahead : state_->behind).push_back(std::move(job));
        // Threads already there (idle, or started and not yet waiting) take the jobs that may
        // start; start one more only when the jobs could keep more threads busy, up to the limit.
        if (state_->wanted() > state_->threads && state_->threads < state_->thread_limit) {
            ++state_->threads;
            start_thread = true;
        }
    }
    if (start_thread) {
        std::thread(run_worker, state_).detach();
    } else {
        state_->wake.notify_one();
    }
}

std::size_t JobPool::idle_threads() const {
    std::lock_guard lock(state_->mutex);
    return state_->idle;
}

std::size_t JobPool::threads() const {
    std::lock_guard lock(state_->mutex);
    return state_->threads;
}

}  // namespace vigilor
