#include "job_pool.hpp"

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
    std::deque<std::function<void()>> queue;
    std::size_t max_threads = 0;
    std::chrono::milliseconds idle_linger{};
    std::function<void()> when_idle;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool closed = false;
};

namespace {

void run_worker(std::shared_ptr<JobPool::State> state) {
    pthread_setname_np(pthread_self(), "vigilor-job");
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        const bool woke = state->wake.wait_for(lock, state->idle_linger,
                                               [&] { return state->closed || !state->queue.empty(); });
        --state->idle;
        if (!woke || state->closed) break;
        auto job = std::move(state->queue.front());
        state->queue.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // whatever the job captured goes before the lock is taken again
        lock.lock();
        // The last running job, with none waiting: the pool falls idle.
        if (state->when_idle && state->queue.empty() && state->threads - state->idle == 1) {
            lock.unlock();
            state->when_idle();
            lock.lock();
        }
    }
    --state->threads;
}

}  // namespace

JobPool::JobPool(std::size_t max_threads, std::chrono::milliseconds idle_linger, std::function<void()> when_idle)
    : state_(std::make_shared<State>()) {
    state_->max_threads = max_threads == 0 ? 1 : max_threads;
    state_->idle_linger = idle_linger;
    state_->when_idle = std::move(when_idle);
}

JobPool::~JobPool() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        state_->queue.clear();
    }
    state_->wake.notify_all();
}

void JobPool::submit(std::function<void()> job) {
    bool start_thread = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return;
        state_->queue.push_back(std::move(job));
        // Idle threads already waiting will take the queued jobs; start one more only
        // when there are more jobs waiting than idle threads, up to the limit.
        if (state_->queue.size() > state_->idle && state_->threads < state_->max_threads) {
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
