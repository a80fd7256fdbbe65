#pragma once
// The chat logs as the settings want them, for the frame loop: a reader on the configured
// folder or on the one found, started and stopped with the switch, moved when the folder
// setting changes, and looking again while nothing is found. When the folder was found rather
// than set, it moves to another prefix once that one holds the newer log (the game was started
// from another Wine prefix).
//
// Every member is called on one thread (the frame loop's); only `wake` runs on the reader's.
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
    bool on = false;                                         // the switch
    std::optional<std::filesystem::path> folder;             // the folder being read
    std::optional<std::chrono::system_clock::time_point> newest_write;  // its newest log's last write
    // Why no folder is read (nothing found, or the reader could not start); while one is read,
    // the reader's last problem. Empty when none.
    std::string problem;
    bool watching = false;                                   // inotify in use
    std::size_t files_followed = 0;
};

class IntelFeed {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds LOOK_AGAIN{5};     // while no folder is read
    static constexpr std::chrono::seconds NEWER_PREFIX{60};  // while a found folder is read

    // `wake` is called on the reader's thread when messages arrive; `keep_old_local` goes to
    // the reader as options.keep_old_local (the old Local message wanted at start); `search`
    // says where to look (ChatLogsSearch::from_environment() in the program).
    IntelFeed(std::function<void()> wake, KeepOld keep_old_local, ChatLogsSearch search,
              ChatLogReaderOptions options = {});
    ~IntelFeed();
    IntelFeed(const IntelFeed&) = delete;
    IntelFeed& operator=(const IntelFeed&) = delete;

    // Called every frame; does nothing costly unless the settings changed or a look is due.
    // On: reads `configured_dir` as it is when not empty, else the folder find_chat_logs
    // finds. Off: stops the reader (its thread is joined before this returns). A changed
    // `configured_dir` starts over on the new folder.
    void follow(bool on, const std::string& configured_dir, SteadyTime now);

    // The messages that arrived since the last call; empty while off.
    std::vector<ChatMessage> take();
    // Cheap: one copy of the reader's status under its lock.
    IntelFeedStatus status() const;

private:
    void look(SteadyTime now);
    void look_for_newer(SteadyTime now);
    void start_on(const ChatLogsFound& found, SteadyTime now);
    void stop(bool keep_messages);
    void set_problem(std::string problem);

    std::function<void()> wake_;
    ChatLogsSearch search_;
    ChatLogReaderOptions options_;

    bool on_ = false;
    std::string configured_;                     // the folder setting last followed
    std::unique_ptr<ChatLogReader> reader_;
    std::optional<ChatLogsFound> reading_;       // the folder the reader reads, as found
    bool automatic_ = false;                     // reading_ was found, not set
    std::string problem_;                        // why nothing is read
    SteadyTime next_look_{};
    std::vector<ChatMessage> carried_;           // taken from a reader replaced by another
};

// How long ago, in words for the settings: "just now", "5 min ago", "3 h ago", "1 day ago",
// "2 days ago" (one unit, rounded down; a time in the future is "just now").
std::string describe_age(std::chrono::system_clock::duration age);

}  // namespace vigilor::chatlogs
