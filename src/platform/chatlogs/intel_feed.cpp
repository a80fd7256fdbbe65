/*
 * Keeps chat-log readers running in line with the wish the frame thread last posted, with the slow
 * work done on one worker thread. follow() overwrites the wish under the mutex and moves its
 * serial on; run() copies it, lets go of the lock and has act() stop readers, pass on channels or
 * look for folders. take() and status() go through the reader list under the same mutex. The
 * worker alone changes that list, so it reads it without the lock and locks only to change it.
 */
#include "intel_feed.hpp"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/intel/intel_watch.hpp"
#include "core/records/diagnostics.hpp"

namespace vigilor::chatlogs {
namespace fs = std::filesystem;
using SteadyTime = IntelFeed::SteadyTime;
using SystemTime = std::chrono::system_clock::time_point;

namespace {

struct Running {
    ChatLogsFound found;  // the folder, and its newest log when last found
    std::unique_ptr<ChatLogReader> reader;
};

bool written_since(const std::vector<ChatLogsFound>& folders, SystemTime since) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const ChatLogsFound& f) { return f.newest && *f.newest >= since; });
}

std::string age_of(const std::optional<SystemTime>& newest) {
    return newest ? "newest log written " + describe_age(std::chrono::system_clock::now() - *newest)
                  : std::string("no log in it yet");
}

}  // namespace

struct IntelFeed::Worker {
    struct Wanted {
        bool on = false;
        std::string configured;
        std::vector<std::string> channels;
        std::uint64_t serial = 0;  // moves on with each change of the above
        SteadyTime now{};
    };

    Worker(std::function<void()> wake_, ChatLogsSearch search_, ChatLogReaderOptions options_)
        : wake(std::move(wake_)), search(std::move(search_)), options(std::move(options_)) {
        search.configured.clear();  // the folder setting comes with each follow()
    }

    const std::function<void()> wake;
    ChatLogsSearch search;
    ChatLogReaderOptions options;

    // Shared with the frame thread, under `mutex`; only the worker changes what follows `wanted`.
    mutable std::mutex mutex;
    std::condition_variable changed;
    Wanted wanted;
    bool ending = false;
    bool busy = false;
    // Starts equal to wanted.serial, so a new worker sleeps until the first change is posted.
    std::uint64_t done = 0;  // the serial acted on
    SteadyTime next_look = SteadyTime::max();
    std::vector<Running> readers;
    std::vector<ChatMessage> carried;  // taken from readers stopped while the switch stayed on
    std::string problem;

    // The worker's own: what it acts on.
    bool on = false;
    std::string configured;
    std::vector<std::string> channels;
    std::thread thread;

    // With next_look at its maximum no posted time reaches it, which is how timed looks are
    // switched off. Call it with the mutex held.
    bool due() const { return wanted.on && wanted.now >= next_look; }
    void run();
    void act(const Wanted& w);
    void look(SteadyTime now);
    void keep_only(const std::vector<ChatLogsFound>& folders, bool keep_messages);
    void start_on(const ChatLogsFound& found, std::string& problems);
    void schedule(SteadyTime at);
    void set_problem(std::string text);
};

IntelFeed::IntelFeed(std::function<void()> wake, KeepOld keep_old_local, ChatLogsSearch search,
                     ChatLogReaderOptions options)
    : worker_(std::make_unique<Worker>(std::move(wake), std::move(search), std::move(options))) {
    // Set before the thread starts, because the worker reads its options without the lock.
    worker_->options.keep_old_local = std::move(keep_old_local);
    try {
        worker_->thread = std::thread([w = worker_.get()] { w->run(); });
    } catch (const std::system_error& e) {
        worker_->problem = std::string("cannot start the chat-log feed: ") + e.what();
    }
}

IntelFeed::~IntelFeed() {
    {
        std::lock_guard lock(worker_->mutex);
        // Set under the mutex, so that it cannot fall between the worker's test of its condition
        // and its going to sleep, where the notification would be lost.
        worker_->ending = true;
    }
    worker_->changed.notify_one();
    if (worker_->thread.joinable()) worker_->thread.join();
}

void IntelFeed::follow(bool on, const std::string& configured_dir, const std::vector<std::string>& intel_channels,
                       SteadyTime now) {
    Worker& w = *worker_;
    std::lock_guard lock(w.mutex);
    Worker::Wanted& wanted = w.wanted;
    // While off, a new folder or channel list is no change; it is picked up when the switch goes
    // on. Changes posted while the worker is busy collapse into the last: if the serial goes from
    // 1 to 4 meanwhile, it acts once more, on 4.
    const bool change = on != wanted.on || (on && (configured_dir != wanted.configured || intel_channels != wanted.channels));
    if (change) {
        wanted.on = on;
        wanted.configured = on ? configured_dir : std::string();
        wanted.channels = on ? intel_channels : std::vector<std::string>();
        ++wanted.serial;
    }
    wanted.now = now;
    // A busy worker tests its condition again before it sleeps, so a look that falls due meanwhile
    // needs no notification.
    if (change || (w.due() && !w.busy)) w.changed.notify_one();
}

std::vector<ChatMessage> IntelFeed::take() {
    Worker& w = *worker_;
    std::lock_guard lock(w.mutex);
    // The wish counts here, not the worker's progress: once follow() has switched off, nothing is
    // handed out even if readers are still running.
    if (!w.wanted.on) return {};
    std::vector<ChatMessage> out = std::move(w.carried);
    w.carried.clear();
    // Messages come out grouped by folder, carried ones first, and are not sorted by time across
    // folders.
    for (Running& r : w.readers) {
        auto fresh = r.reader->take();
        if (out.empty()) out = std::move(fresh);
        else out.insert(out.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    }
    return out;
}

IntelFeedStatus IntelFeed::status() const {
    const Worker& w = *worker_;
    std::lock_guard lock(w.mutex);
    IntelFeedStatus s;
    s.on = w.wanted.on;
    if (!s.on) return s;
    s.problem = w.problem;
    for (const Running& r : w.readers) {
        const ChatLogStatus read = r.reader->status();
        // The reader knows only the logs it follows; the folder's newest log when it was
        // found says how old its logs are until then (and when none is followed).
        auto newest = r.found.newest;
        if (read.newest_write && (!newest || *read.newest_write > *newest)) newest = read.newest_write;
        s.folders.push_back({r.found.folder, newest});
        if (newest && (!s.newest_write || *newest > *s.newest_write)) s.newest_write = newest;
        if (!read.last_problem.empty()) {
            if (!s.problem.empty()) s.problem += "\n";
            s.problem += w.readers.size() > 1 ? r.found.folder.string() + ": " + read.last_problem : read.last_problem;
        }
    }
    return s;
}

bool IntelFeed::settled() const {
    const Worker& w = *worker_;
    std::lock_guard lock(w.mutex);
    // A timed look leaves the serial as it is, so busy and due() are needed to tell that one is
    // under way or waiting.
    return !w.busy && w.done == w.wanted.serial && !w.due();
}

void IntelFeed::Worker::run() {
    std::unique_lock lock(mutex);
    while (true) {
        changed.wait(lock, [&] { return ending || wanted.serial != done || due(); });
        if (ending) break;
        const Wanted w = wanted;
        busy = true;
        lock.unlock();
        act(w);
        if (wake) wake();  // the status may have changed
        lock.lock();
        // The serial of the copy, not the current one: if 4 was acted on and 5 posted meanwhile,
        // done becomes 4 and the next wait ends at once.
        done = w.serial;
        busy = false;
    }
    // keep_only() takes the mutex itself, and a std::mutex must not be locked twice by one thread.
    lock.unlock();
    keep_only({}, false);
}

void IntelFeed::Worker::act(const Wanted& w) {
    if (!w.on) {
        if (on) {
            keep_only({}, false);
            on = false;
            configured.clear();
            set_problem({});
        }
        schedule(SteadyTime::max());
        return;
    }
    if (!on || w.configured != configured) {
        keep_only({}, on);  // another folder set: what the old readers read is still handed out
        on = true;
        configured = w.configured;
        channels = w.channels;
        look(w.now);
        return;
    }
    // A new channel list alone reaches the running readers without a restart; readers started
    // later get it from `channels` in start_on().
    if (w.channels != channels) {
        channels = w.channels;
        for (Running& r : readers) r.reader->choose_channels(local_and_intel_channels(channels));
    }
    if (w.now >= next_look) look(w.now);
}

// The folders to read now. Found folders read stay while no prefix has been written since the
// downtime and one of them is still there: a quiet evening changes nothing.
void IntelFeed::Worker::look(SteadyTime now) {
    ChatLogsSearch where = search;
    where.configured = configured;
    const SystemTime since = last_downtime(std::chrono::system_clock::now());
    auto found = find_chat_logs(where, since);
    const bool automatic = configured.empty();
    // When no prefix has been written since the downtime, the search gives a single folder. With
    // readers on two prefixes, going by that result would stop one of them right after the
    // downtime, so both stay and the next look comes after NEWER_PREFIX.
    if (automatic && !readers.empty() && (!found || !written_since(*found, since))) {
        const bool one_there = std::any_of(readers.begin(), readers.end(), [](const Running& r) {
            std::error_code ec;
            return fs::is_directory(r.found.folder, ec);
        });
        if (one_there || !found) {
            schedule(now + NEWER_PREFIX);
            return;
        }
    }
    if (!found) {
        keep_only({}, true);
        set_problem(found.error());
        schedule(now + LOOK_AGAIN);
        return;
    }
    keep_only(*found, true);
    std::string problems;
    for (const ChatLogsFound& folder : *found) {
        auto it = std::find_if(readers.begin(), readers.end(),
                               [&](const Running& r) { return r.found.folder == folder.folder; });
        if (it == readers.end()) {
            start_on(folder, problems);
        } else {
            std::lock_guard lock(mutex);
            it->found.newest = folder.newest;
        }
    }
    set_problem(problems);
    // No reader running: again in 5 s. Found folders being read: in 60 s, for another prefix. A
    // configured folder being read: no timed look, only a change of the switch or the folder leads
    // to another.
    schedule(readers.empty() ? now + LOOK_AGAIN : automatic ? now + NEWER_PREFIX : SteadyTime::max());
}

// Stops the readers of the folders not in `folders` (their threads joined, outside the lock);
// with `keep_messages` what they had read is still handed out.
void IntelFeed::Worker::keep_only(const std::vector<ChatLogsFound>& folders, bool keep_messages) {
    // Taken out of the list under the lock but destroyed after it, because joining a reader's
    // thread while holding the mutex would hold up follow(), take() and status().
    std::vector<Running> gone;
    {
        std::lock_guard lock(mutex);
        // Stable, so the folders left keep their order in status() and take().
        auto kept = std::stable_partition(readers.begin(), readers.end(), [&](const Running& r) {
            return std::any_of(folders.begin(), folders.end(),
                               [&](const ChatLogsFound& f) { return f.folder == r.found.folder; });
        });
        std::move(kept, readers.end(), std::back_inserter(gone));
        readers.erase(kept, readers.end());
        if (!keep_messages) carried.clear();
    }
    for (Running& r : gone) {
        if (keep_messages) {
            auto left = r.reader->take();
            std::lock_guard lock(mutex);
            carried.insert(carried.end(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
        }
        if (!folders.empty()) diagnostic("chat logs: no longer reading " + r.found.folder.string());
        r.reader.reset();
    }
}

void IntelFeed::Worker::start_on(const ChatLogsFound& found, std::string& problems) {
    ChatLogReaderOptions mine = options;
    mine.channels = local_and_intel_channels(channels);
    auto started = ChatLogReader::start(found.folder, wake, std::move(mine));
    // One folder failing adds its reason on a line of its own and does not keep the others from
    // being read.
    if (!started) {
        if (!problems.empty()) problems += "\n";
        problems += started.error();
        return;
    }
    diagnostic("chat logs: reading " + found.folder.string() + " (" + age_of(found.newest) + ")");
    // Only the finished reader is added under the lock; its start, which may wait for the disk, is
    // over by then.
    std::lock_guard lock(mutex);
    readers.push_back({found, std::move(started.value())});
}

void IntelFeed::Worker::schedule(SteadyTime at) {
    std::lock_guard lock(mutex);
    next_look = at;
}

// Said once in the diagnostics each time it changes, not at each look.
void IntelFeed::Worker::set_problem(std::string text) {
    {
        std::lock_guard lock(mutex);
        if (text == problem) return;
        problem = text;
    }
    if (!text.empty()) diagnostic("chat logs: " + text);
}

std::string describe_age(std::chrono::system_clock::duration age) {
    using namespace std::chrono;
    if (age < minutes(1)) return "just now";
    if (age < hours(1)) return std::to_string(duration_cast<minutes>(age).count()) + " min ago";
    if (age < hours(24)) return std::to_string(duration_cast<hours>(age).count()) + " h ago";
    // Whole days, rounded down: 47 h gives 47 / 24 = 1, so "1 day ago"; 48 h gives "2 days ago".
    const auto days = duration_cast<hours>(age).count() / 24;
    return std::to_string(days) + (days == 1 ? " day ago" : " days ago");
}

}  // namespace vigilor::chatlogs
