#pragma once
// A JobRunner in front of another that lets a test wait until every job it handed on,
// and every job those jobs handed on, has finished.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/records/jobs.hpp"

namespace vigilor::testing {

class CountingRunner : public JobRunner {
public:
    explicit CountingRunner(std::shared_ptr<JobRunner> inner) : inner_(std::move(inner)) {}

    void submit(std::function<void()> job) override { inner_->submit(counted(std::move(job))); }
    void submit_ahead(std::function<void()> job) override { inner_->submit_ahead(counted(std::move(job))); }

    // False when jobs were still running after `limit`.
    bool wait_idle(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, limit, [&] { return pending_ == 0; });
    }
    std::size_t submitted() const {
        std::lock_guard lock(mutex_);
        return submitted_;
    }

private:
    std::function<void()> counted(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            ++pending_;
            ++submitted_;
        }
        return [this, job = std::move(job)] {
            job();
            std::lock_guard lock(mutex_);
            if (--pending_ == 0) idle_.notify_all();
        };
    }

    std::shared_ptr<JobRunner> inner_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t pending_ = 0;
    std::size_t submitted_ = 0;
};

}  // namespace vigilor::testing
