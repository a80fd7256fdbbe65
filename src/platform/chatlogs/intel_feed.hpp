#pragma once
// The chat logs as the settings want them, for the frame loop: readers on the configured
// folder, or on every prefix's folder written since the last downtime (two game clients may
// run from two Wine prefixes), started and stopped with the switch, moved when the folder
// setting changes, told when the intel channels change, and looking again while nothing is
// found (and, for found folders, for another prefix the game has started writing in).
//
// The frame thread only posts what it wants (follow) and takes what came (take, status): the
// folder search, the readers' start and their stop (which joins their threads) run on the
// feed's own worker thread, so that a frame never waits for the disk.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_log_reader.hpp"
#include "chat_logs_folder.hpp"

namespace vigilor::chatlogs {

struct IntelFeedStatus {
    bool on = false;  // the switch
    struct Folder {
        std::filesystem::path path;
        // When its newest log was last written (any log when it was found; the logs read since).
        std::optional<std::chrono::system_clock::time_point> newest_write;
    };
    std::vector<Folder> folders;  // the folders being read
    std::optional<std::chrono::system_clock::time_point> newest_write;  // the newest of theirs
    // Why no folder is read (nothing found, or no reader could start); while some are read,
    // their readers' last problems. Empty when none.
    std::string problem;
};

class IntelFeed {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds LOOK_AGAIN{5};     // while no folder is read
    static constexpr std::chrono::seconds NEWER_PREFIX{60};  // while found folders are read

    // `wake` is called (on other threads) when messages arrive or the status changed;
    // `keep_old_local` goes to the readers as options.keep_old_local (the old Local message
    // wanted at start); `search` says where to look (ChatLogsSearch::from_environment() in the
    // program); `options` are the readers' (their channels are set by follow).
    IntelFeed(std::function<void()> wake, KeepOld keep_old_local, ChatLogsSearch search,
              ChatLogReaderOptions options = {});
    // Stops the worker and the readers, joining their threads (each within a chunk's read).
    ~IntelFeed();
    IntelFeed(const IntelFeed&) = delete;
    IntelFeed& operator=(const IntelFeed&) = delete;

    // Called every frame; returns at once. On: reads `configured_dir` as it is when not empty,
    // else the folders find_chat_logs finds, looked for again at `now` + LOOK_AGAIN while none
    // is read and + NEWER_PREFIX while found ones are; Local's logs and those of
    // `intel_channels` (see local_and_intel_channels). A changed `configured_dir` starts over
    // on the new folder. Off: the readers stop, and what they had read is dropped.
    void follow(bool on, const std::string& configured_dir, const std::vector<std::string>& intel_channels,
                SteadyTime now);

    // The messages that arrived since the last call, merged from every folder read; empty
    // while off. Cheap: one lock per reader.
    std::vector<ChatMessage> take();
    // Cheap: one copy of each reader's status under its lock.
    IntelFeedStatus status() const;
    // Whether the worker has done all that follow() asked so far (for tests and benchmarks).
    bool settled() const;

    struct Worker;

private:
    std::unique_ptr<Worker> worker_;
};

// How long ago, in words for the settings: "just now", "5 min ago", "3 h ago", "1 day ago",
// "2 days ago" (one unit, rounded down; a time in the future is "just now").
std::string describe_age(std::chrono::system_clock::duration age);

}  // namespace vigilor::chatlogs
