/*
 * Runs file writes on a detached worker thread that starts on demand and ends once the ready list
 * is empty. submit leaves a job in the file's slot and lists the file; the worker takes files from
 * the front, runs each write with the mutex released and stores its outcome for take_outcomes.
 * write_now writes on the caller's thread and returns its result directly, not through the
 * outcomes. One condition variable wakes the destructor, write_now and wait_idle.
 */
#include "core/store/save_queue.hpp"

#include <algorithm>
#include <optional>

namespace vigilor {

SaveQueue::~SaveQueue() {
    std::unique_lock lock(mutex_);
    // A detached worker cannot be joined, so its flag stands in for the join. The list alone would
    // not do: it is already empty while the last job is being written.
    changed_.wait(lock, [&] { return ready_.empty() && !worker_running_; });
}

std::uint64_t SaveQueue::submit(const std::string& file, Write write) {
    std::uint64_t ticket = 0;
    {
        std::scoped_lock lock(mutex_);
        ticket = next_ticket_++;
        FileState& state = files_[file];
        const bool was_waiting = state.waiting.has_value();
        state.waiting = Job{ticket, std::move(write)};  // an older waiting write is dropped
        // While a file's write runs, nothing is listed here; whoever finishes that write lists the
        // file. With tickets 2 and 3 handed in while 1 is being written, 2 is dropped and the
        // worker lists the file for 3 after 1 ends.
        if (!was_waiting && !state.running) ready_.push_back(file);
        start_worker();
    }
    changed_.notify_all();
    return ticket;
}

void SaveQueue::start_worker() {
    if (worker_running_ || ready_.empty()) return;
    worker_running_ = true;
    std::thread([this] { work(); }).detach();
}

void SaveQueue::work() {
    std::unique_lock lock(mutex_);
    while (!ready_.empty()) {
        const std::string file = ready_.front();
        ready_.erase(ready_.begin());
        FileState& state = files_[file];
        Job job = std::move(*state.waiting);
        state.waiting.reset();
        state.running = true;
        lock.unlock();
        Status<std::string> result = job.write();
        job.write = nullptr;  // whatever the snapshot holds goes with it, outside the lock
        lock.lock();
        outcomes_.push_back(Outcome{file, job.ticket, std::move(result)});
        FileState& after = files_[file];
        after.running = false;
        if (after.waiting) ready_.push_back(file);
        changed_.notify_all();
    }
    // Nothing after this touches the queue: the destructor may run as soon as the lock is free.
    worker_running_ = false;
    // Notified with the mutex still held, so that a waiting destructor cannot go on to destroy
    // changed_ during this call.
    changed_.notify_all();
}

Status<std::string> SaveQueue::write_now(const std::string& file, const Write& write) {
    {
        std::unique_lock lock(mutex_);
        FileState& state = files_[file];
        if (state.waiting) {
            state.waiting.reset();
            ready_.erase(std::remove(ready_.begin(), ready_.end(), file), ready_.end());
        }
        changed_.wait(lock, [&] { return !files_[file].running; });
        files_[file].running = true;
    }
    Status<std::string> result = write();
    {
        std::scoped_lock lock(mutex_);
        FileState& state = files_[file];
        state.running = false;
        if (state.waiting) {  // handed in meanwhile: newer still
            ready_.push_back(file);
            start_worker();
        }
    }
    changed_.notify_all();
    return result;
}

std::vector<SaveQueue::Outcome> SaveQueue::take_outcomes() {
    std::scoped_lock lock(mutex_);
    return std::exchange(outcomes_, {});
}

void SaveQueue::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        // A file being written is not in the ready list, so both have to be checked.
        return ready_.empty() && std::none_of(files_.begin(), files_.end(),
                                              [](const auto& entry) { return entry.second.running; });
    });
}

}  // namespace vigilor
