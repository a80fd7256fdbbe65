#pragma once
// The lines of a UTF-16 LE chat log from its end backwards, read a chunk at a time, as the
// reader looks back from the end of a log at start: it never reads more than it hands out plus
// one chunk, and never holds more than the longest line it accepts plus one chunk.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vigilor::chatlogs {

// Reads `size` bytes at `offset` into `out`; fewer when the file ends first (cut short under
// the reader). The problem when it cannot read.
using ReadAt = std::function<std::optional<std::string>(std::uint64_t offset, std::size_t size, std::string& out)>;

class BackwardLines {
public:
    static constexpr std::size_t CHUNK = 64 * 1024;

    // The bytes [begin, end) (both even, `begin` at a line's start) of the file `read` reads,
    // `chunk` bytes at a time. A line of more than `max_line` bytes plus a chunk ends the look.
    // `cancelled`, when given, is asked before each chunk: true ends the look where it is.
    BackwardLines(ReadAt read, std::uint64_t begin, std::uint64_t end, std::size_t max_line,
                  std::function<bool()> cancelled = {}, std::size_t chunk = CHUNK);

    // The next line back, without its line feed (valid until the next call); none at the
    // beginning, or when the look ended (see ended()).
    std::optional<std::string_view> next();

    enum class End { Open, Beginning, EndlessLine, CutShort, Unreadable, Stopped };
    End ended() const { return end_; }
    const std::optional<std::string>& problem() const { return problem_; }
    // The bytes from here to the end were read.
    std::uint64_t position() const { return pos_; }
    // The bytes after the last line feed (a line still being written); none when the look
    // ended before it found where that line starts.
    const std::optional<std::string>& tail() const { return tail_; }

private:
    bool read_chunk();
    void find_tail();

    ReadAt read_;
    std::uint64_t begin_;
    std::size_t max_line_;
    std::function<bool()> cancelled_;
    std::size_t chunk_size_;
    std::uint64_t pos_;            // data_ holds the bytes from here
    std::string data_;
    std::size_t unread_ = 0;       // data_[0, unread_) is not handed out yet
    std::string chunk_;
    std::optional<std::string> tail_;
    std::optional<std::string> problem_;
    End end_ = End::Open;
};

}  // namespace vigilor::chatlogs
