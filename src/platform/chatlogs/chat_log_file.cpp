#include "chat_log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "unique_fd.hpp"

namespace vigilor::chatlogs {
namespace {

constexpr std::size_t CHUNK = 64 * 1024;
constexpr std::uint64_t HEADER_LIMIT = 64 * 1024;  // a header not closed by then is not a chat log's

bool is_lf(std::string_view b, std::size_t i) { return b[i] == '\n' && b[i + 1] == '\0'; }

bool has_mark(std::string_view b) {
    return b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE;
}

std::chrono::system_clock::time_point mtime(const struct stat& st) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

const char* NOT_UTF16 = "not a chat log: it does not start with a UTF-16 byte-order mark";

}  // namespace

struct FollowedLog::Opened {
    UniqueFd fd;
    std::uint64_t size = 0;
};

FollowedLog::FollowedLog(std::filesystem::path path, LogFileName name, ReadLimits limits)
    : path_(std::move(path)), name_(std::move(name)), limits_(limits) {
    limits_.max_line_bytes = std::max<std::size_t>(limits_.max_line_bytes & ~std::size_t{1}, 2);
}

void FollowedLog::reset() {
    failed_ = false;
    reported = false;
    offset_ = 0;
    pending_.clear();
    cutting_ = false;
    header_ = HeaderParser{};
    local_ = false;
}

std::optional<std::string> FollowedLog::open(Opened& out) {
    // Non-blocking, so that a FIFO under a log's name cannot hold the thread.
    out.fd = UniqueFd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (out.fd.get() < 0) return std::string("cannot open: ") + std::strerror(errno);
    struct stat st {};
    if (::fstat(out.fd.get(), &st) != 0) return std::string("cannot read its size: ") + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return std::string("not a regular file");
    if (known_ && (st.st_dev != dev_ || st.st_ino != ino_)) reset();           // replaced: read anew
    else if (known_ && static_cast<std::uint64_t>(st.st_size) < offset_) reset();  // shrank: read anew
    known_ = true;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    out.size = static_cast<std::uint64_t>(st.st_size);
    last_write_ = mtime(st);
    return std::nullopt;
}

std::optional<std::string> FollowedLog::read_at(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.resize(got);
            return std::string("cannot read: ") + std::strerror(errno);
        }
        if (n == 0) break;  // cut short while we read
        got += static_cast<std::size_t>(n);
    }
    out.resize(got & ~std::size_t{1});
    bytes_read_ += got;
    return std::nullopt;
}

std::optional<ChatMessage> FollowedLog::message(std::string_view bytes, bool before_start) const {
    if (bytes.size() > limits_.max_line_bytes) bytes = bytes.substr(0, limits_.max_line_bytes);
    auto parsed = parse_log_line(utf16le_line_to_utf8(bytes));
    if (!parsed) return std::nullopt;
    const LogHeader& h = header_.header();
    return ChatMessage{h.channel_name.empty() ? name_.channel : h.channel_name,
                       h.channel_id,
                       h.listener,
                       name_.character_id,
                       parsed->time,
                       std::move(parsed->author),
                       std::move(parsed->text),
                       before_start,
                       local_,
                       name_.session};
}

void FollowedLog::line(std::string_view bytes, bool before_start, const Emit& emit) {
    if (!header_.done()) {
        if (header_.feed(utf16le_line_to_utf8(bytes))) local_ = is_local_log(header_.header(), name_.channel);
        return;
    }
    if (auto m = message(bytes, before_start)) emit(std::move(*m));
}

// Splits appended bytes (an even number, at offset_ - pending_) into lines; the last, unended
// one waits in pending_, cut at the limit.
void FollowedLog::forward(std::string_view bytes, const Emit& emit) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t j = i;
        bool ended = false;
        for (; j + 1 < bytes.size(); j += 2) {
            if (is_lf(bytes, j)) {
                ended = true;
                break;
            }
        }
        const std::size_t piece = (ended ? j : bytes.size()) - i;
        if (!cutting_) {
            const std::size_t room = limits_.max_line_bytes - pending_.size();
            pending_.append(bytes.substr(i, std::min(piece, room)));
            if (piece > room) cutting_ = true;
        }
        if (!ended) break;
        line(pending_, false, emit);
        pending_.clear();
        cutting_ = false;
        i = j + 2;
    }
}

std::optional<std::string> FollowedLog::read_more(const Emit& emit) {
    Opened file;
    if (auto problem = open(file)) return problem;
    if (failed_) return std::nullopt;
    const std::uint64_t top = file.size & ~std::uint64_t{1};  // half a character waits for its other half
    std::string chunk;
    while (offset_ < top) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK, top - offset_));
        if (auto problem = read_at(file.fd.get(), offset_, want, chunk)) return problem;
        if (chunk.empty()) break;
        if (offset_ == 0 && !has_mark(chunk)) {
            failed_ = true;
            return std::string(NOT_UTF16);
        }
        offset_ += chunk.size();
        forward(chunk, emit);
        if (!header_.done() && offset_ >= HEADER_LIMIT) {
            failed_ = true;
            pending_.clear();
            return std::string("not a chat log: no header in its first 64 KiB");
        }
    }
    return std::nullopt;
}

std::optional<std::string> FollowedLog::catch_up(std::chrono::system_clock::time_point started,
                                                 std::chrono::system_clock::time_point cutoff, const KeepOld& keep,
                                                 const Emit& emit) {
    Opened file;
    if (auto problem = open(file)) return problem;
    const std::uint64_t top = file.size & ~std::uint64_t{1};
    if (top < 2) return std::nullopt;  // nothing yet: read from the start as it grows

    // The header, from the start: a few KiB hold it, a longer look only for an odd file.
    std::string head;
    std::uint64_t header_end = 0;
    for (std::uint64_t want = 4096;; want *= 4) {
        header_ = HeaderParser{};
        if (auto problem = read_at(file.fd.get(), 0, static_cast<std::size_t>(std::min({top, want, HEADER_LIMIT})), head))
            return problem;
        if (!has_mark(head)) {
            failed_ = true;
            return std::string(NOT_UTF16);
        }
        for (std::size_t i = 0, j = 0; j + 1 < head.size() && !header_.done(); j += 2) {
            if (!is_lf(head, j)) continue;
            line(std::string_view(head).substr(i, j - i), true, emit);
            i = j + 2;
            header_end = i;
        }
        if (header_.done() || want >= HEADER_LIMIT || want >= top) break;
    }
    if (!header_.done()) {
        header_ = HeaderParser{};
        if (top >= HEADER_LIMIT) {
            failed_ = true;
            return std::string("not a chat log: no header in its first 64 KiB");
        }
        return read_more(emit);  // the header is still being written: read it all as it comes
    }

    // From the end backwards, chunk by chunk, until a message older than the cutoff (and,
    // in a Local log, the newest old message `keep` wants).
    std::vector<ChatMessage> recent;
    std::optional<ChatMessage> chosen;
    std::optional<std::string> note;
    bool stop = false;
    auto take = [&](std::string_view bytes) {
        auto m = message(bytes, true);
        if (!m) return;
        // Lines stamped in the start's own second or later came after it (the thread started late).
        m->before_start = m->time < std::chrono::floor<std::chrono::seconds>(started);
        if (m->time >= cutoff) {
            if (recent.size() < 100000) recent.push_back(std::move(*m));
            return;
        }
        if (!local_ || !keep) stop = true;
        else if (keep(*m)) chosen = std::move(*m), stop = true;
    };
    std::uint64_t pos = top;
    std::string carry, chunk, tail;
    bool tail_found = false;
    while (!stop && pos > header_end) {
        const std::uint64_t from = pos - header_end > CHUNK ? ((pos - CHUNK) & ~std::uint64_t{1}) : header_end;
        if (auto problem = read_at(file.fd.get(), from, static_cast<std::size_t>(pos - from), chunk)) return problem;
        if (chunk.size() != pos - from) break;  // cut short under us: what was read stands
        pos = from;
        std::string data = std::move(chunk) + carry;
        std::size_t end = data.size();
        if (!tail_found) {
            // The bytes after the last line end: a line still being written.
            std::size_t e = end;
            while (e >= 2 && !is_lf(data, e - 2)) e -= 2;
            if (e < 2) {
                carry = std::move(data);
                if (carry.size() > limits_.max_line_bytes + CHUNK) break;  // one endless line
                continue;
            }
            tail = data.substr(e);
            end = e;
            tail_found = true;
        }
        // data[0, end) ends with a line end; take the lines from the last one back.
        std::size_t line_end = end;
        while (!stop) {
            std::size_t k = line_end - 2;  // that line's own line feed
            bool found = false;
            while (k >= 2) {
                k -= 2;
                if (is_lf(data, k)) {
                    found = true;
                    break;
                }
            }
            if (!found) break;
            take(std::string_view(data).substr(k + 2, line_end - 2 - (k + 2)));
            line_end = k + 2;
        }
        carry = data.substr(0, line_end);
        if (!stop && pos == header_end && line_end >= 2) take(std::string_view(carry).substr(0, line_end - 2));
        if (carry.size() > limits_.max_line_bytes + CHUNK) break;  // a line longer than any the game writes
        if (!stop && local_ && top - pos > limits_.local_search_bytes) {
            note = "Local log: no wanted line found in its last " +
                   std::to_string(limits_.local_search_bytes >> 20) + " MiB; searched no further";
            break;
        }
    }
    // A last line with no end in sight is dropped up to its end.
    const bool endless = !tail_found && pos != header_end;
    if (!tail_found) tail = endless ? std::string() : std::move(carry);
    offset_ = top;
    cutting_ = endless || tail.size() > limits_.max_line_bytes;
    if (cutting_) tail.resize(limits_.max_line_bytes);
    pending_ = std::move(tail);
    if (chosen) emit(std::move(*chosen));
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) emit(std::move(*it));
    return note;
}

}  // namespace vigilor::chatlogs
