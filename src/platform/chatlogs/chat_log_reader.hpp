#pragma once
// Follows the game's chat logs in one folder on a thread of its own: the newest log of each
// chosen channel and character, switching to a new one when the game starts it (downtime, a
// rejoin, another client). Logs are chosen by the channel in their file name before any is
// opened: the others are never opened, read or named. Woken by inotify (or, for a folder that
// cannot be watched, looking once a second), it reads only what was appended and costs
// nothing while nothing is written.
//
// At start it reads back only the messages of the last minutes (from the end of each log,
// never a whole big file), and from a Local log also the newest older message the caller
// asks for (where the character is). Messages wait in an inbox bounded in bytes for the frame
// thread. A file that cannot be read is skipped and said once in the diagnostics; the others
// go on. Stopping it ends even a long look back within a chunk's read.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_log_file.hpp"
#include "core/intel/chat_message.hpp"
#include "log_choice.hpp"
#include "core/records/result.hpp"

namespace vigilor::chatlogs {

struct ChatLogReaderOptions {
    // Messages written this long before the start are read back at start.
    std::chrono::seconds recent{600};
    // Called on the reader's thread, at start, for old messages of each Local log from the newest
    // back: the first one it accepts is delivered too (marked before_start) and the search
    // stops. Empty: no old message of a Local log beyond `recent`.
    KeepOld keep_old_local;
    // The channels whose logs are read.
    ChannelChoice channels = local_and_intel_channels({});
    // Logs last written longer ago than this are not followed (the game starts new ones daily).
    std::chrono::hours follow_within{24};
    // Beyond it the oldest messages waiting are dropped (message_bytes).
    std::size_t max_queued_bytes = 8u << 20;
    ReadLimits limits;
    bool poll_only = false;          // look once a second even where inotify works (for tests)
    // How often the folder is looked at when it is not watched (poll_only, or no inotify watch);
    // tests shorten it so that the fallback's pace does not set theirs.
    std::chrono::milliseconds poll_interval{1000};
};

struct ChatLogStatus {
    std::filesystem::path folder;
    // When the newest followed log was last written: its age is how stale intel can be.
    std::optional<std::chrono::system_clock::time_point> newest_write;
    std::size_t files_followed = 0;
    std::string last_problem;        // empty when none
    bool watching = false;           // inotify in use (false: looking once a second)
    std::uint64_t bytes_read = 0;    // since the start, over all files
    // Messages dropped, the oldest first: the inbox was full, or a log's look back at start
    // reached its bound (ReadLimits::catch_up_bytes).
    std::uint64_t dropped = 0;
};

class ChatLogReader {
public:
    // Starts following `folder`; `wake` is called on the reader's thread whenever messages
    // arrive. Fails when the folder is not a folder or the thread cannot be started.
    static Result<std::unique_ptr<ChatLogReader>, std::string> start(std::filesystem::path folder,
                                                                      std::function<void()> wake,
                                                                      ChatLogReaderOptions options = {});
    // Stops the thread: within one chunk's read, even in the middle of a look back.
    ~ChatLogReader();
    ChatLogReader(const ChatLogReader&) = delete;
    ChatLogReader& operator=(const ChatLogReader&) = delete;

    // The messages that arrived since the last call, in the order they were read (per file:
    // in the file's order; old ones read back at start come before anything newer of theirs).
    std::vector<ChatMessage> take();
    ChatLogStatus status() const;
    // Reads these channels from now on: the logs of channels no longer chosen are left, those
    // of channels newly chosen read back from their end as at start. Returns at once.
    void choose_channels(ChannelChoice channels);

    struct State;

private:
    explicit ChatLogReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace vigilor::chatlogs
