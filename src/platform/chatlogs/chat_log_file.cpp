#include "chat_log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "backward_lines.hpp"
#include "file_time.hpp"
#include "unique_fd.hpp"

namespace vigilor::chatlogs {
namespace {

constexpr std::size_t CHUNK = BackwardLines::CHUNK;
constexpr std::uint64_t HEADER_LIMIT = 64 * 1024;  // a header not closed by then is not a chat log's

bool is_lf(std::string_view b, std::size_t i) { return b[i] == '\n' && b[i + 1] == '\0'; }

bool has_mark(std::string_view b) {
    return b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE;
}

const char* NOT_UTF16 = "not a chat log: it does not start with a UTF-16 byte-order mark";
const char* NO_HEADER = "not a chat log: no header in its first 64 KiB";

}  // namespace

std::size_t message_bytes(const ChatMessage& m) {
    return sizeof(ChatMessage) + m.channel_name.size() + m.listener.size() + m.author.size() + m.text.size();
}

struct FollowedLog::Opened {
    UniqueFd fd;
    std::uint64_t size = 0;
};

// What the look back from the end found: the recent messages (newest first) and the old one
// wanted.
struct FollowedLog::LookBack {
    std::vector<ChatMessage> recent;
    std::size_t recent_bytes = 0;
    std::optional<ChatMessage> chosen;
    std::optional<std::string> note;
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
    last_write_ = modified_time(st);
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
    ChatMessage m;
    m.channel_name = h.channel_name.empty() ? name_.channel : h.channel_name;
    m.listener = h.listener;
    m.character_id = name_.character_id;
    m.time = parsed->time;
    m.author = std::move(parsed->author);
    m.text = std::move(parsed->text);
    m.before_start = before_start;
    m.local = local_;
    m.log_started = name_.session;
    return m;
}

// A whole line: a header line until the header is closed, then a message.
void FollowedLog::line(std::string_view bytes, const Emit& emit) {
    if (!header_.done()) {
        if (header_.feed(utf16le_line_to_utf8(bytes))) local_ = is_local_log(header_.header(), name_.channel);
        return;
    }
    if (auto m = message(bytes, false)) emit(std::move(*m));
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
        line(pending_, emit);
        pending_.clear();
        cutting_ = false;
        i = j + 2;
    }
}

std::optional<std::string> FollowedLog::read_more(const Emit& emit, const Cancelled& cancelled) {
    Opened file;
    if (auto problem = open(file)) return problem;
    if (failed_) return std::nullopt;
    const std::uint64_t top = file.size & ~std::uint64_t{1};  // half a character waits for its other half
    std::string chunk;
    while (offset_ < top) {
        if (cancelled && cancelled()) break;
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
            return std::string(NO_HEADER);
        }
    }
    return std::nullopt;
}

std::optional<std::string> FollowedLog::catch_up(const CatchUp& look, const Emit& emit) {
    Opened file;
    if (auto problem = open(file)) return problem;
    const std::uint64_t top = file.size & ~std::uint64_t{1};
    if (top < 2) return std::nullopt;  // nothing yet: read from the start as it grows

    std::uint64_t header_end = 0;
    HeaderRead header = HeaderRead::Failed;
    if (auto problem = header_from_start(file.fd.get(), top, header_end, header)) return problem;
    if (header == HeaderRead::Growing) return read_more(emit, look.cancelled);

    LookBack found;
    if (auto problem = look_back(file.fd.get(), header_end, top, look, found)) return problem;
    if (found.chosen) emit(std::move(*found.chosen));
    for (auto it = found.recent.rbegin(); it != found.recent.rend(); ++it) emit(std::move(*it));
    return found.note;
}

// The header, from the start: a few KiB hold it, a longer look only for an odd file. Growing:
// the header is still being written (read whole as it comes); Failed: the problem returned.
std::optional<std::string> FollowedLog::header_from_start(int fd, std::uint64_t top, std::uint64_t& header_end,
                                                          HeaderRead& state) {
    std::string head;
    for (std::uint64_t want = 4096;; want *= 4) {
        header_ = HeaderParser{};
        if (auto problem = read_at(fd, 0, static_cast<std::size_t>(std::min({top, want, HEADER_LIMIT})), head))
            return problem;
        if (!has_mark(head)) {
            failed_ = true;
            return std::string(NOT_UTF16);
        }
        const Emit none;
        for (std::size_t i = 0, j = 0; j + 1 < head.size() && !header_.done(); j += 2) {
            if (!is_lf(head, j)) continue;
            line(std::string_view(head).substr(i, j - i), none);
            i = j + 2;
            header_end = i;
        }
        if (header_.done() || want >= HEADER_LIMIT || want >= top) break;
    }
    if (header_.done()) {
        state = HeaderRead::Done;
        return std::nullopt;
    }
    header_ = HeaderParser{};
    if (top >= HEADER_LIMIT) {
        failed_ = true;
        return std::string(NO_HEADER);
    }
    state = HeaderRead::Growing;
    return std::nullopt;
}

// From the end backwards until a message older than the cutoff (and, in a Local log, the
// newest old message `keep` wants); later reads go on from the end.
std::optional<std::string> FollowedLog::look_back(int fd, std::uint64_t header_end, std::uint64_t top,
                                                  const CatchUp& look, LookBack& out) {
    BackwardLines lines([this, fd](std::uint64_t at, std::size_t size, std::string& into) {
        return read_at(fd, at, size, into);
    }, header_end, top, limits_.max_line_bytes, look.cancelled);
    while (auto bytes = lines.next()) {
        if (!consider(*bytes, look, out)) break;
        if (local_ && top - lines.position() > limits_.local_search_bytes) {
            out.note = "Local log: no wanted line found in its last " +
                       std::to_string(limits_.local_search_bytes >> 20) + " MiB; searched no further";
            break;
        }
    }
    if (lines.problem()) return lines.problem();
    resume_after(top, lines.tail());
    return std::nullopt;
}

// One line read back: false once the look back has what it wants.
bool FollowedLog::consider(std::string_view line, const CatchUp& look, LookBack& out) {
    auto m = message(line, true);
    if (!m) return true;
    // Lines stamped in the start's own second or later came after it (the thread started late).
    m->before_start = m->time < std::chrono::floor<std::chrono::seconds>(look.started);
    const bool searching = local_ && look.keep;
    if (m->time >= look.cutoff) {
        const std::size_t size = message_bytes(*m);
        if (out.recent_bytes + size <= limits_.catch_up_bytes) {
            out.recent_bytes += size;
            out.recent.push_back(std::move(*m));
            return true;
        }
        // Full: the older ones are left out, counted. A Local log still wants its newest
        // location line, which may be this one.
        if (searching && look.keep(*m)) {
            out.chosen = std::move(*m);
            return false;
        }
        ++dropped_;
        return true;
    }
    if (!searching) return false;
    if (!look.keep(*m)) return true;
    out.chosen = std::move(*m);
    return false;
}

// Later reads start at `top`; the line being written there (`tail`) waits for its end, cut at
// the limit. None: its start is unknown (a line longer than any the game writes, or the look
// was cut short), so it is dropped up to its end.
void FollowedLog::resume_after(std::uint64_t top, std::optional<std::string> tail) {
    offset_ = top;
    cutting_ = !tail || tail->size() > limits_.max_line_bytes;
    pending_ = tail ? std::move(*tail) : std::string();
    if (pending_.size() > limits_.max_line_bytes) pending_.resize(limits_.max_line_bytes);
}

}  // namespace vigilor::chatlogs
