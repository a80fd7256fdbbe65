#include "chat_log_reader.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <thread>
#include <utility>

#include "core/records/diagnostics.hpp"
#include "core/records/locked.hpp"
#include "unique_fd.hpp"

namespace vigilor::chatlogs {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t BATCH = 512;  // messages handed to the inbox at once

// A log is followed per channel and character.
using Key = std::pair<std::string, std::uint64_t>;

// Whether the log named `a` was started after the one named `b` (same channel and character).
bool started_after(const LogFileName& a, const std::string& a_file, const LogFileName& b, const std::string& b_file) {
    if (a.session != b.session) return a.session > b.session;
    return a_file > b_file;
}

std::optional<Clock::time_point> last_write(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

constexpr uint32_t WATCHED = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

struct ChatLogReader::State {
    fs::path folder;
    std::function<void()> wake;
    ChatLogReaderOptions options;
    UniqueFd stop{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    UniqueFd inotify;
    bool watching = false;
    Locked<std::deque<ChatMessage>> inbox;
    Locked<ChatLogStatus> status;
    std::thread thread;

    // The reader thread's own.
    Clock::time_point started = Clock::now();
    std::map<Key, FollowedLog> follows;
    std::vector<ChatMessage> batch;
    std::uint64_t dropped = 0;
    std::uint64_t bytes_read_before = 0;  // by logs no longer followed
    std::string last_problem;
    bool folder_reported = false;

    void run();
    void start_with_folder();
    void rescan();
    void touch(const std::string& name);
    // Follows a log from now on, first reading back what was written since `since`.
    void follow(const Key& key, const fs::path& path, const LogFileName& name, Clock::time_point since);
    void forget(std::map<Key, FollowedLog>::iterator it);
    void read(FollowedLog& log, std::optional<Clock::time_point> since = std::nullopt);
    bool drain_events(std::vector<std::string>& names);
    void report(const std::string& line);
    void emit(ChatMessage&& m);
    void flush();
    void publish();
};

Result<std::unique_ptr<ChatLogReader>, std::string> ChatLogReader::start(fs::path folder, std::function<void()> wake,
                                                                         ChatLogReaderOptions options) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Err{"the chat-log folder " + folder.string() + " is not a folder"};
    auto state = std::make_unique<State>();
    if (!state->stop.ok()) return Err{std::string("no eventfd for the chat-log reader")};
    state->folder = std::move(folder);
    state->wake = std::move(wake);
    state->options = std::move(options);
    // The watch comes before the first look, so that nothing written in between is missed.
    if (!state->options.poll_only) {
        state->inotify = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (state->inotify.ok() && inotify_add_watch(state->inotify.get(), state->folder.c_str(), WATCHED) >= 0)
            state->watching = true;
        else
            state->last_problem = "the chat-log folder cannot be watched (" + std::string(std::strerror(errno)) +
                                  "): looking once a second instead";
    }
    state->status.write()->folder = state->folder;
    State* running = state.get();
    try {
        state->thread = std::thread([running] { running->run(); });
    } catch (const std::system_error& e) {
        return Err{std::string("cannot start the chat-log reader: ") + e.what()};
    }
    return std::unique_ptr<ChatLogReader>(new ChatLogReader(std::move(state)));
}

ChatLogReader::ChatLogReader(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChatLogReader::~ChatLogReader() {
    const uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(state_->stop.get(), &one, sizeof one);
    state_->thread.join();
}

std::vector<ChatMessage> ChatLogReader::take() {
    auto inbox = state_->inbox.write();
    std::vector<ChatMessage> out(std::make_move_iterator(inbox->begin()), std::make_move_iterator(inbox->end()));
    inbox->clear();
    return out;
}

ChatLogStatus ChatLogReader::status() const { return state_->status.snapshot(); }

// Sleeps on the inotify descriptor and the stop signal; with no watch, wakes once a second
// (options.poll_interval).
void ChatLogReader::State::run() {
    if (!last_problem.empty()) diagnostic("chat logs: " + last_problem);
    start_with_folder();
    const int poll_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        options.poll_interval.count(), 1, std::numeric_limits<int>::max()));
    while (true) {
        publish();  // before the messages, so that whoever takes them sees the status they made
        flush();
        pollfd fds[2] = {{stop.get(), POLLIN, 0}, {inotify.get(), POLLIN, 0}};
        const int n = ::poll(fds, watching ? 2 : 1, watching ? -1 : poll_ms);
        if (n < 0 && errno == EINTR) continue;
        if (fds[0].revents != 0) return;
        if (!watching) {
            rescan();
            continue;
        }
        std::vector<std::string> names;
        if (!drain_events(names)) {
            rescan();  // events were lost, or the watch ended
            continue;
        }
        for (const auto& name : names) touch(name);
    }
}

// Reads the pending events; false when they cannot be trusted to be complete.
bool ChatLogReader::State::drain_events(std::vector<std::string>& names) {
    alignas(inotify_event) char buffer[16384];
    bool complete = true;
    while (true) {
        const ssize_t n = ::read(inotify.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) complete = false;
            if ((e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) && watching) {
                watching = false;
                complete = false;
                folder_reported = true;
                report("the folder " + folder.string() + " was removed or moved: looking once a second");
            }
            if (e->len > 0) {
                std::string name(e->name);
                if (names.empty() || names.back() != name) names.push_back(std::move(name));
            }
        }
    }
    return complete;
}

// The newest recent log of each channel and character, read back from its end.
void ChatLogReader::State::start_with_folder() {
    const auto oldest = started - options.follow_within;
    std::map<Key, std::pair<LogFileName, std::string>> newest;
    for (auto& file : folder_names(folder)) {
        auto name = parse_log_file_name(file);
        if (!name) continue;
        const auto written = last_write(folder / file);
        if (!written || *written < oldest) continue;
        Key key{name->channel, name->character_id};
        auto it = newest.find(key);
        if (it == newest.end()) newest.emplace(std::move(key), std::make_pair(std::move(*name), std::move(file)));
        else if (started_after(*name, file, it->second.first, it->second.second))
            it->second = {std::move(*name), std::move(file)};
    }
    for (auto& [key, found] : newest) follow(key, folder / found.second, found.first, started - options.recent);
}

void ChatLogReader::State::rescan() {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (!folder_reported) report("the folder " + folder.string() + " is gone");
        folder_reported = true;
        return;
    }
    folder_reported = false;
    if (!watching && !options.poll_only && inotify.ok() &&
        inotify_add_watch(inotify.get(), folder.c_str(), WATCHED) >= 0)
        watching = true;  // the folder is back (or watchable now): events from here on
    const auto oldest = Clock::now() - options.follow_within;
    for (const auto& file : folder_names(folder)) {
        if (!parse_log_file_name(file)) continue;
        const auto written = last_write(folder / file);
        if (written && *written >= oldest) touch(file);
    }
    for (auto it = follows.begin(); it != follows.end();) {
        auto next = std::next(it);
        if (!last_write(it->second.path())) forget(it);
        it = next;
    }
}

// Something happened to `name` in the folder.
void ChatLogReader::State::touch(const std::string& name) {
    auto parsed = parse_log_file_name(name);
    if (!parsed) return;
    const fs::path path = folder / name;
    const bool exists = last_write(path).has_value();
    Key key{parsed->channel, parsed->character_id};
    auto it = follows.find(key);
    if (it != follows.end() && it->second.path().filename() == name) {
        if (exists) read(it->second);
        else forget(it);  // deleted or moved away
        return;
    }
    if (!exists) return;
    if (it != follows.end()) {
        const std::string current = it->second.path().filename().string();
        if (!started_after(*parsed, name, it->second.name(), current)) return;  // an older log written to
        read(it->second);  // its last lines, then the new one takes over
        forget(it);
    }
    follow(key, path, *parsed, Clock::now() - options.recent);
}

void ChatLogReader::State::follow(const Key& key, const fs::path& path, const LogFileName& name,
                                  Clock::time_point since) {
    auto [it, added] = follows.insert_or_assign(key, FollowedLog(path, name, options.limits));
    read(it->second, since);
}

void ChatLogReader::State::forget(std::map<Key, FollowedLog>::iterator it) {
    bytes_read_before += it->second.bytes_read();
    follows.erase(it);
}

// A log's first read looks back from its end (a log the game has just started holds at most
// its header; one moved into the folder may hold years); later reads take what was appended.
void ChatLogReader::State::read(FollowedLog& log, std::optional<Clock::time_point> since) {
    const Emit to_inbox = [this](ChatMessage&& m) { emit(std::move(m)); };
    auto problem = since ? log.catch_up(started, *since, options.keep_old_local, to_inbox) : log.read_more(to_inbox);
    if (problem && !log.reported) {
        log.reported = true;
        report(log.path().filename().string() + ": " + *problem);
    }
}

void ChatLogReader::State::report(const std::string& line) {
    last_problem = line;
    diagnostic("chat logs: " + line);
}

void ChatLogReader::State::emit(ChatMessage&& m) {
    batch.push_back(std::move(m));
    if (batch.size() >= BATCH) flush();
}

void ChatLogReader::State::flush() {
    if (batch.empty()) return;
    {
        auto queue = inbox.write();
        for (auto& m : batch) queue->push_back(std::move(m));
        while (queue->size() > options.max_queued) {
            queue->pop_front();
            ++dropped;
        }
    }
    batch.clear();
    status.write()->dropped = dropped;
    if (wake) wake();
}

void ChatLogReader::State::publish() {
    ChatLogStatus s;
    s.folder = folder;
    s.files_followed = follows.size();
    s.last_problem = last_problem;
    s.watching = watching;
    s.dropped = dropped;
    s.bytes_read = bytes_read_before;
    for (const auto& [key, log] : follows) {
        s.bytes_read += log.bytes_read();
        const auto w = log.last_write();
        if (w && (!s.newest_write || *w > *s.newest_write)) s.newest_write = w;
    }
    *status.write() = std::move(s);
}

}  // namespace vigilor::chatlogs
