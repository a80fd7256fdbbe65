#include "chat_log_reader.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "core/records/diagnostics.hpp"
#include "core/records/locked.hpp"
#include "file_time.hpp"
#include "message_inbox.hpp"
#include "unique_fd.hpp"

namespace vigilor::chatlogs {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t BATCH = 512;  // messages handed to the inbox at once

constexpr uint32_t WATCHED = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

struct ChatLogReader::State {
    explicit State(std::size_t max_queued_bytes) : inbox(max_queued_bytes) {}

    fs::path folder;
    std::function<void()> wake;
    ChatLogReaderOptions options;
    // Written by the owner: the stop (stopping set first) or new channels.
    UniqueFd signal{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::atomic<bool> stopping{false};
    Locked<std::optional<ChannelChoice>> new_channels;
    UniqueFd inotify;
    bool watching = false;
    MessageInbox inbox;
    Locked<ChatLogStatus> status;
    std::thread thread;

    // The reader thread's own.
    Clock::time_point started = Clock::now();
    std::map<LogKey, FollowedLog> follows;
    std::vector<ChatMessage> batch;
    std::uint64_t dropped = 0;             // by the inbox and by logs no longer followed
    std::uint64_t bytes_read_before = 0;   // by logs no longer followed
    std::string last_problem;
    bool folder_reported = false;

    bool cancelled() const { return stopping.load(std::memory_order_relaxed); }
    void run();
    void start_with_folder();
    void rescan();
    void apply_channels();
    void touch(const std::string& name);
    // Follows a log from now on, first reading back what was written since `since`.
    void follow(const LogKey& key, const fs::path& path, const LogFileName& name, Clock::time_point since);
    void forget(std::map<LogKey, FollowedLog>::iterator it);
    void read(FollowedLog& log, std::optional<Clock::time_point> since = std::nullopt);
    bool drain_events(std::vector<std::string>& names);
    void report(const std::string& line);
    void emit(ChatMessage&& m);
    void flush();
    std::uint64_t dropped_in_all() const;
    void publish();
};

Result<std::unique_ptr<ChatLogReader>, std::string> ChatLogReader::start(fs::path folder, std::function<void()> wake,
                                                                         ChatLogReaderOptions options) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Err{"the chat-log folder " + folder.string() + " is not a folder"};
    auto state = std::make_unique<State>(options.max_queued_bytes);
    if (!state->signal.ok()) return Err{std::string("no eventfd for the chat-log reader")};
    if (!options.channels) options.channels = local_and_intel_channels({});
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
    state_->stopping.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(state_->signal.get(), &one, sizeof one);
    state_->thread.join();
}

std::vector<ChatMessage> ChatLogReader::take() { return state_->inbox.take(); }

ChatLogStatus ChatLogReader::status() const { return state_->status.snapshot(); }

void ChatLogReader::choose_channels(ChannelChoice channels) {
    if (!channels) return;
    *state_->new_channels.write() = std::move(channels);
    const uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(state_->signal.get(), &one, sizeof one);
}

// Sleeps on the inotify descriptor and the signal; with no watch, wakes once a second
// (options.poll_interval).
void ChatLogReader::State::run() {
    if (!last_problem.empty()) diagnostic("chat logs: " + last_problem);
    start_with_folder();
    const int poll_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        options.poll_interval.count(), 1, std::numeric_limits<int>::max()));
    while (!cancelled()) {
        publish();  // before the messages, so that whoever takes them sees the status they made
        flush();
        pollfd fds[2] = {{signal.get(), POLLIN, 0}, {inotify.get(), POLLIN, 0}};
        const int n = ::poll(fds, watching ? 2 : 1, watching ? -1 : poll_ms);
        if (n < 0 && errno == EINTR) continue;
        if (cancelled()) return;
        if (fds[0].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const auto r = ::read(signal.get(), &count, sizeof count);
            apply_channels();
            continue;
        }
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

// The newest recent log of each chosen channel and character, read back from its end.
void ChatLogReader::State::start_with_folder() {
    for (const auto& log : chosen_logs(folder, options.channels, started - options.follow_within, true)) {
        if (cancelled()) return;
        follow(log_key(log.name), folder / log.file, log.name, started - options.recent);
    }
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
    for (const auto& log : chosen_logs(folder, options.channels, Clock::now() - options.follow_within, false)) {
        if (cancelled()) return;
        touch(log.file);
    }
    for (auto it = follows.begin(); it != follows.end();) {
        auto next = std::next(it);
        if (!entry_modified_time(it->second.path())) forget(it);
        it = next;
    }
}

// New channels chosen: the logs of those no longer chosen are left, the others looked for.
void ChatLogReader::State::apply_channels() {
    auto chosen = std::exchange(*new_channels.write(), std::nullopt);
    if (!chosen) return;
    options.channels = std::move(*chosen);
    for (auto it = follows.begin(); it != follows.end();) {
        auto next = std::next(it);
        if (!options.channels(it->first.first)) forget(it);
        it = next;
    }
    rescan();
}

// Something happened to `name` in the folder.
void ChatLogReader::State::touch(const std::string& name) {
    auto parsed = parse_log_file_name(name);
    if (!parsed || !options.channels(parsed->channel)) return;
    const fs::path path = folder / name;
    const bool exists = entry_modified_time(path).has_value();
    const LogKey key = log_key(*parsed);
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
    }
    follow(key, path, *parsed, Clock::now() - options.recent);
}

void ChatLogReader::State::follow(const LogKey& key, const fs::path& path, const LogFileName& name,
                                  Clock::time_point since) {
    if (auto known = follows.find(key); known != follows.end()) forget(known);
    auto it = follows.emplace(key, FollowedLog(path, name, options.limits)).first;
    read(it->second, since);
}

void ChatLogReader::State::forget(std::map<LogKey, FollowedLog>::iterator it) {
    bytes_read_before += it->second.bytes_read();
    dropped += it->second.dropped();
    follows.erase(it);
}

// A log's first read looks back from its end (a log the game has just started holds at most
// its header; one moved into the folder may hold years); later reads take what was appended.
void ChatLogReader::State::read(FollowedLog& log, std::optional<Clock::time_point> since) {
    const Emit to_inbox = [this](ChatMessage&& m) { emit(std::move(m)); };
    const Cancelled stop = [this] { return cancelled(); };
    auto problem = since ? log.catch_up(CatchUp{started, *since, options.keep_old_local, stop}, to_inbox)
                         : log.read_more(to_inbox, stop);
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
    dropped += inbox.put(batch);
    status.write()->dropped = dropped_in_all();
    if (wake) wake();
}

std::uint64_t ChatLogReader::State::dropped_in_all() const {
    std::uint64_t n = dropped;
    for (const auto& [key, log] : follows) n += log.dropped();
    return n;
}

void ChatLogReader::State::publish() {
    ChatLogStatus s;
    s.folder = folder;
    s.files_followed = follows.size();
    s.last_problem = last_problem;
    s.watching = watching;
    s.dropped = dropped_in_all();
    s.bytes_read = bytes_read_before;
    for (const auto& [key, log] : follows) {
        s.bytes_read += log.bytes_read();
        const auto w = log.last_write();
        if (w && (!s.newest_write || *w > *s.newest_write)) s.newest_write = w;
    }
    *status.write() = std::move(s);
}

}  // namespace vigilor::chatlogs
