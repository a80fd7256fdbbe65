#pragma once
// Writes files from a background thread, so that a large save never holds up the window. The
// caller takes a snapshot of what a file is to hold (cheaply, on its own thread) and hands a
// write of it here. The rules of the atomic writer hold across writes too: one write per file
// at a time, and a later snapshot is never overtaken by an earlier one. A write handed in while
// the file is being written waits for that write; a further one replaces it unwritten, since
// it is newer.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/records/result.hpp"

namespace vigilor {

class SaveQueue {
public:
    using Write = std::function<Status<std::string>()>;
    struct Outcome {
        std::string file;
        std::uint64_t ticket = 0;
        Status<std::string> result = Unit{};
    };

    SaveQueue() = default;
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;
    ~SaveQueue();  // waits for the writes handed in and their worker

    // Hands in the write of `file`; returns its ticket (increasing). Returns at once.
    std::uint64_t submit(const std::string& file, Write write);

    // Writes `file` on the calling thread, last: a write waiting for the file is dropped, a
    // running one is waited for. For the exit save.
    Status<std::string> write_now(const std::string& file, const Write& write);

    // The outcomes of the writes finished since the last call, in the order they finished.
    // A dropped write has none.
    std::vector<Outcome> take_outcomes();

    // Waits until no write is running or waiting.
    void wait_idle();

private:
    struct Job {
        std::uint64_t ticket = 0;
        Write write;
    };
    struct FileState {
        bool running = false;  // by the worker or write_now
        std::optional<Job> waiting;
    };

    void work();
    void start_worker();  // when writes wait and no worker runs; mutex_ held

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, FileState> files_;
    std::vector<std::string> ready_;  // files with a waiting write and none running, in order
    std::vector<Outcome> outcomes_;
    std::uint64_t next_ticket_ = 1;
    // A worker thread runs while writes wait and ends when none is left, so that an idle
    // program keeps no thread for saving.
    bool worker_running_ = false;
};

}  // namespace vigilor
