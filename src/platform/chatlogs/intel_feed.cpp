#include "intel_feed.hpp"

#include <iterator>
#include <system_error>
#include <utility>

#include "core/records/diagnostics.hpp"

namespace vigilor::chatlogs {
namespace fs = std::filesystem;

IntelFeed::IntelFeed(std::function<void()> wake, KeepOld keep_old_local, ChatLogsSearch search,
                     ChatLogReaderOptions options)
    : wake_(std::move(wake)), search_(std::move(search)), options_(std::move(options)) {
    options_.keep_old_local = std::move(keep_old_local);
    search_.configured.clear();  // the folder setting comes with each follow()
}

IntelFeed::~IntelFeed() = default;

void IntelFeed::follow(bool on, const std::string& configured_dir, SteadyTime now) {
    if (!on) {
        if (on_) {
            stop(false);
            on_ = false;
            configured_.clear();
            problem_.clear();
        }
        return;
    }
    if (!on_ || configured_dir != configured_) {
        on_ = true;
        configured_ = configured_dir;
        stop(true);
        look(now);
        return;
    }
    if (now < next_look_) return;
    if (!reader_) look(now);
    else if (automatic_) look_for_newer(now);
}

std::vector<ChatMessage> IntelFeed::take() {
    std::vector<ChatMessage> out = std::move(carried_);
    carried_.clear();
    if (!reader_) return out;
    auto fresh = reader_->take();
    if (out.empty()) return fresh;
    out.insert(out.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    return out;
}

IntelFeedStatus IntelFeed::status() const {
    IntelFeedStatus s;
    s.on = on_;
    if (!reader_) {
        s.problem = problem_;
        return s;
    }
    const ChatLogStatus r = reader_->status();
    s.folder = reading_->folder;
    // The reader knows only the logs it follows (those of the last day); before it follows
    // any, the newest log seen when the folder was found says how old the folder's logs are.
    s.newest_write = r.newest_write ? r.newest_write : reading_->newest;
    s.problem = r.last_problem;
    s.watching = r.watching;
    s.files_followed = r.files_followed;
    return s;
}

// Nothing is read: the folder set, or the best one found.
void IntelFeed::look(SteadyTime now) {
    ChatLogsSearch search = search_;
    search.configured = configured_;
    auto found = find_chat_logs(search);
    if (!found) {
        set_problem(found.error());
        next_look_ = now + LOOK_AGAIN;
        return;
    }
    start_on(*found, now);
}

// A found folder is read: another prefix may hold a newer log now. The folder read is kept
// on a tie, and when nothing else is found.
void IntelFeed::look_for_newer(SteadyTime now) {
    next_look_ = now + NEWER_PREFIX;
    auto found = find_chat_logs(search_);
    if (!found || found->folder == reading_->folder) return;
    std::error_code ec;
    const bool gone = !fs::is_directory(reading_->folder, ec);
    const auto current = newest_log_time(reading_->folder);
    if (!gone && (!found->newest || (current && *current >= *found->newest))) return;
    diagnostic("chat logs: the newest log is now in " + found->folder.string() + ": reading it instead of " +
               reading_->folder.string());
    stop(true);
    start_on(*found, now);
}

void IntelFeed::start_on(const ChatLogsFound& found, SteadyTime now) {
    auto started = ChatLogReader::start(found.folder, wake_, options_);
    if (!started) {
        set_problem(started.error());
        next_look_ = now + LOOK_AGAIN;
        return;
    }
    reader_ = std::move(started.value());
    reading_ = found;
    automatic_ = configured_.empty();
    set_problem({});
    next_look_ = automatic_ ? now + NEWER_PREFIX : SteadyTime::max();
}

// Ends the reader, its thread joined; with `keep_messages` what it had delivered is still
// handed out by take().
void IntelFeed::stop(bool keep_messages) {
    if (reader_ && keep_messages) {
        auto left = reader_->take();
        carried_.insert(carried_.end(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
    }
    if (!keep_messages) carried_.clear();
    reader_.reset();
    reading_.reset();
}

// Said once in the diagnostics each time it changes, not at each look.
void IntelFeed::set_problem(std::string problem) {
    if (problem == problem_) return;
    if (!problem.empty()) diagnostic("chat logs: " + problem);
    problem_ = std::move(problem);
}

std::string describe_age(std::chrono::system_clock::duration age) {
    using namespace std::chrono;
    if (age < minutes(1)) return "just now";
    if (age < hours(1)) return std::to_string(duration_cast<minutes>(age).count()) + " min ago";
    if (age < hours(24)) return std::to_string(duration_cast<hours>(age).count()) + " h ago";
    const auto days = duration_cast<hours>(age).count() / 24;
    return std::to_string(days) + (days == 1 ? " day ago" : " days ago");
}

}  // namespace vigilor::chatlogs
