#pragma once
// One chat-log file followed by the reader: how far it was read, the start of a line whose
// end has not arrived yet, its header. Reads only what was appended since the last look; a
// file that shrank or was replaced (another inode) is read anew from its start. Never holds
// more than one line's worth of bytes (lines longer than the limit are cut), nor more than
// ReadLimits::catch_up_bytes of messages read back at start.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chat_log_format.hpp"
#include "core/intel/chat_message.hpp"

namespace vigilor::chatlogs {

using vigilor::ChatMessage;

struct ReadLimits {
    std::size_t max_line_bytes = 64 * 1024;            // of UTF-16; the rest of a longer line is dropped
    std::uint64_t local_search_bytes = 256ull << 20;   // how far back a Local log is searched at start
    std::size_t catch_up_bytes = 4u << 20;             // messages read back from one log at start (message_bytes)
};

// What holding a message costs, as the bounds count it: its texts and the record itself.
std::size_t message_bytes(const ChatMessage& m);

// Which old message of a Local log is wanted at start besides the recent ones: the last one
// (the newest) for which it returns true.
using KeepOld = std::function<bool(const ChatMessage&)>;
using Emit = std::function<void(ChatMessage&&)>;
// Asked between chunks of a long read: true when the reader is stopping (the read ends there).
using Cancelled = std::function<bool()>;

// What a log's first read looks back for.
struct CatchUp {
    std::chrono::system_clock::time_point started;  // the reader's start
    std::chrono::system_clock::time_point cutoff;   // messages from then on are read back
    KeepOld keep;                                   // the old Local message wanted
    Cancelled cancelled;
};

class FollowedLog {
public:
    FollowedLog(std::filesystem::path path, LogFileName name, ReadLimits limits);

    // A file that was there when the reader started: the header from the start, then, from the
    // end backwards, the messages written since the cutoff and (for a Local log) the newest
    // older one `keep` wants; those stamped before the second of `started` are marked as
    // written before the start. Later reads go on from the end. Returns the problem when the
    // file cannot be read, or a note when the look back stopped short.
    std::optional<std::string> catch_up(const CatchUp& look, const Emit& emit);
    // Reads what was written since the last read (a new file from its start).
    std::optional<std::string> read_more(const Emit& emit, const Cancelled& cancelled = {});

    const std::filesystem::path& path() const { return path_; }
    const LogFileName& name() const { return name_; }
    std::uint64_t bytes_read() const { return bytes_read_; }
    // Messages read back at start but left out: the catch-up's bound was reached.
    std::uint64_t dropped() const { return dropped_; }
    std::optional<std::chrono::system_clock::time_point> last_write() const { return last_write_; }
    // Whether the present problem (if any) was already reported.
    bool reported = false;

private:
    struct Opened;
    struct LookBack;
    enum class HeaderRead { Done, Growing, Failed };
    std::optional<std::string> open(Opened& out);
    void reset();
    std::optional<std::string> header_from_start(int fd, std::uint64_t top, std::uint64_t& header_end,
                                                 HeaderRead& state);
    std::optional<std::string> look_back(int fd, std::uint64_t header_end, std::uint64_t top, const CatchUp& look,
                                         LookBack& out);
    bool consider(std::string_view line, const CatchUp& look, LookBack& out);
    void resume_after(std::uint64_t top, std::optional<std::string> tail);
    void forward(std::string_view bytes, const Emit& emit);
    void line(std::string_view bytes, const Emit& emit);
    std::optional<ChatMessage> message(std::string_view bytes, bool before_start) const;
    std::optional<std::string> read_at(int fd, std::uint64_t offset, std::size_t size, std::string& out);

    std::filesystem::path path_;
    LogFileName name_;
    ReadLimits limits_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool known_ = false;            // dev_/ino_ hold the file read so far
    bool failed_ = false;           // this inode cannot be read: left alone until replaced
    std::uint64_t offset_ = 0;      // bytes read (always at a line start plus pending_)
    std::string pending_;           // the start of a line whose end has not arrived
    bool cutting_ = false;          // pending_ reached the limit: drop until the line ends
    HeaderParser header_;
    bool local_ = false;
    std::uint64_t bytes_read_ = 0;
    std::uint64_t dropped_ = 0;
    std::optional<std::chrono::system_clock::time_point> last_write_;
};

}  // namespace vigilor::chatlogs
