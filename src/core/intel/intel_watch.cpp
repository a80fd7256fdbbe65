/*
 * Turns batches of chat messages into two linked states: where each character is, and a list of
 * reports with their distance in jumps. Messages enter by take(): a Local line passes hear() and
 * then, if it names a new place, place(), which has measure() rebuild the distance table; an intel
 * line passes file(), which reads that table. Messages are handled one by one in order, so a
 * report is measured from the places known at that moment. The member now_ is the shared clock and
 * has to be set before place() or file() runs.
 */
#include "core/intel/intel_watch.hpp"

#include <algorithm>

#include "core/intel/location.hpp"

namespace vigilor {
namespace {

// The text as a repeat compares it: folded, runs of spaces as one, a trailing '*' on a word
// dropped, no spaces at the ends.
std::string repeat_key(std::string_view text) {
    std::string key;
    for (char c : fold_case(text)) {
        if (c == ' ' || c == '\t') {
            if (!key.empty() && key.back() != ' ') key += ' ';
            continue;
        }
        key += c;
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // A star goes only before a space or the end: "1DQ1-A*  clear" and "1dq1-a clear" give one
    // key, while "a*b" keeps its star.
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (!(key[i] == '*' && (i + 1 == key.size() || key[i + 1] == ' '))) out += key[i];
    return out;
}

// Once either side has an id, only ids count, so a place without one never takes a line that has
// one, even under the same name.
bool placed_by_id(const CharacterPlace& place, const ChatMessage& message) {
    if (message.character_id != 0 || place.character_id != 0) return place.character_id == message.character_id;
    return place.name == message.listener;
}

bool logged_off_at(const CharacterPlace& place, GameClock::time_point now) {
    return std::max(place.log_started, place.last_heard) < last_downtime(now);
}

}  // namespace

// At 10:59 today's 11:00 still lies ahead, so yesterday's is returned; at 11:00 sharp it is
// today's.
GameClock::time_point last_downtime(GameClock::time_point now) {
    const auto today = std::chrono::floor<std::chrono::days>(now) + DOWNTIME_HOUR;
    return today <= now ? today : today - std::chrono::days{1};
}

bool is_intel_channel(std::string_view channel_name, const std::vector<std::string>& named) {
    const std::string folded = fold_case(channel_name);
    if (folded == "local") return false;
    if (named.empty()) return folded.find("intel") != std::string::npos;
    return std::any_of(named.begin(), named.end(), [&](const std::string& n) { return fold_case(n) == folded; });
}

IntelNews IntelWatch::take(const std::vector<ChatMessage>& messages, const StarMap& map,
                           const std::vector<std::string>& channels, GameClock::time_point now,
                           const ShipTypeNames* ships) {
    IntelNews news;
    now_ = now;
    // Every log's listener is one of the player's characters, whichever log comes first.
    for (const ChatMessage& message : messages)
        if (!message.listener.empty()) own_.insert(fold_case(message.listener));
    for (const ChatMessage& message : messages) {
        if (message.local) {
            hear(message);
            if (const auto to = location_change(message.author, message.text, map)) place(message, *to, map, news);
        } else if (!is_game_author(message.author) && is_intel_channel(message.channel_name, channels)) {
            // The game's own lines (a channel's MOTD naming the staging system) are no reports.
            for (IntelReport& read : read_reports(message.text, map, ships)) file(message, std::move(read), news);
        }
    }
    // hear() moves only last_heard, so a plain Local line that shows a character back online
    // reaches logged_off and the distances here, at the end of the batch.
    if (pass_time(now, map)) news.places_changed = true;
    return news;
}

void IntelWatch::hear(const ChatMessage& message) {
    for (CharacterPlace& place : places_)
        if (placed_by_id(place, message)) place.last_heard = std::max(place.last_heard, message.time);
}

void IntelWatch::place(const ChatMessage& message, const LocalSystem& to, const StarMap& map, IntelNews& news) {
    auto it = std::find_if(places_.begin(), places_.end(),
                           [&](const CharacterPlace& p) { return placed_by_id(p, message); });
    if (it == places_.end()) {
        it = places_.insert(places_.end(), CharacterPlace{});
        it->character_id = message.character_id;
        it->last_heard = message.time;
    } else {
        if (message.time < it->since) return;  // an older log of the same character, read late
        // A login: the line of a log begun after the one that placed it.
        const bool login = message.log_started > it->log_started;
        // Wormhole systems unknown to the map all have id 0, so only the name tells J123456 from
        // J654321.
        const bool moved = it->system != to.system || it->system_name != to.name;
        it->since = message.time;
        it->name = message.listener;
        if (!moved && !login) return;
    }
    it->name = message.listener;
    it->system = to.system;
    it->system_name = to.name;
    it->wormhole_space = to.wormhole_space;
    it->since = it->moved_at = message.time;
    it->log_started = std::max(it->log_started, message.log_started);
    // Has to come before measure(), which leaves out places flagged as logged off.
    it->logged_off = logged_off_at(*it, now_);
    if (!message.before_start) ++it->moves;
    news.places_changed = true;
    measure(map);
}

void IntelWatch::file(const ChatMessage& message, IntelReport read, IntelNews& news) {
    if (read.kind != ReportKind::Sighting && read.kind != ReportKind::Clear) return;
    if (!read.system && !read.ambiguous.empty()) {
        // An abbreviation several systems share: the one nearest to the player, when only one is.
        std::optional<SystemId> nearest;
        int best = -1;
        // Candidates at 5, 3 and 3 jumps end in a tie and stay unplaced; at 3, 3 and 2 the last
        // clears the tie and wins. Ones without a distance are skipped, so with no measured
        // character the report is dropped below.
        bool tie = false;
        for (SystemId candidate : read.ambiguous) {
            const auto distance = distance_to(candidate);
            if (!distance) continue;
            if (best < 0 || distance->jumps < best) {
                best = distance->jumps;
                nearest = candidate;
                tie = false;
            } else if (distance->jumps == best) {
                tie = true;
            }
        }
        if (nearest && !tie) read.system = nearest;
    }
    if (!read.system) return;
    IntelEntry entry;
    entry.time = message.time;
    entry.kind = read.kind;
    entry.system = *read.system;
    entry.gate = read.gate;
    entry.channel = message.channel_name;
    entry.reporter = message.author;
    entry.text = message.text;
    entry.pilot_candidates = std::move(read.pilot_candidates);
    entry.before_start = message.before_start;
    entry.by_own_character = is_own_character(message.author);
    entry.read_late = now_ - message.time > READ_LATE_AFTER;
    entry.distance = entry.distance_when_read = distance_to(entry.system);
    // Checked before a serial is taken, so dropped repeats leave no gaps in the numbering.
    if (repeated(entry)) return;
    entry.serial = next_serial_++;
    // With 200 newer entries held, this one is trimmed again just below, so find() can return null
    // for a serial listed here.
    news.reports.push_back(entry.serial);
    // Newest first; a late message of an older time goes after the newer ones.
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const IntelEntry& e) { return e.time <= entry.time; });
    entries_.insert(at, std::move(entry));
    while (entries_.size() > REPORTS_KEPT) entries_.pop_back();
}

// The window counts both ways, since a late message may be older than its twin. A dropped repeat
// does not extend it: of one text at 0, 8 and 16 seconds, the second is dropped and the third
// filed.
bool IntelWatch::repeated(const IntelEntry& entry) const {
    const std::string key = repeat_key(entry.text);
    return std::any_of(entries_.begin(), entries_.end(), [&](const IntelEntry& e) {
        const auto apart = e.time > entry.time ? e.time - entry.time : entry.time - e.time;
        return apart <= REPEAT_WINDOW && e.system == entry.system && e.kind == entry.kind && repeat_key(e.text) == key;
    });
}

void IntelWatch::measure(const StarMap& map) {
    distances_.clear();
    for (const CharacterPlace& place : places_) {
        if (!place.measured()) continue;
        for (const SystemJumps& reached : map.jumps_from(place.system, -1)) {
            // Keeps the nearest character: with one at 7 jumps and another at 4, the entry becomes
            // 4 and names the second's system. On equal jumps the one first in places_ stays.
            auto [it, added] = distances_.try_emplace(reached.system, Distance{reached.jumps, place.system});
            if (!added && reached.jumps < it->second.jumps) it->second = Distance{reached.jumps, place.system};
        }
    }
    // distance_when_read is left alone, so a later move does not alter what an alert goes by.
    for (IntelEntry& entry : entries_) entry.distance = distance_to(entry.system);
}

bool IntelWatch::pass_time(GameClock::time_point now, const StarMap& map) {
    now_ = now;
    bool changed = false;
    for (CharacterPlace& place : places_) {
        const bool off = logged_off_at(place, now);
        changed = changed || off != place.logged_off;
        place.logged_off = off;
    }
    if (changed) measure(map);
    return changed;
}

// Entries are sorted newest first, so stopping at the first one young enough misses none; one
// exactly 60 minutes old stays.
void IntelWatch::expire(GameClock::time_point now) {
    while (!entries_.empty() && now - entries_.back().time > REPORTS_KEPT_FOR) entries_.pop_back();
}

// The pointer holds only until take() or expire() next changes the deque.
const IntelEntry* IntelWatch::find(std::uint64_t serial) const {
    for (const IntelEntry& entry : entries_)
        if (entry.serial == serial) return &entry;
    return nullptr;
}

const CharacterPlace* IntelWatch::place_of(std::string_view name) const {
    const std::string folded = fold_case(name);
    for (const CharacterPlace& place : places_)
        if (fold_case(place.name) == folded) return &place;
    return nullptr;
}

std::optional<Distance> IntelWatch::distance_to(SystemId system) const {
    const auto it = distances_.find(system);
    if (it == distances_.end()) return std::nullopt;
    return it->second;
}

bool IntelWatch::is_own_character(std::string_view name) const { return own_.contains(fold_case(name)); }

}  // namespace vigilor
