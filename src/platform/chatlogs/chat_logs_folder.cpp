/*
 * Works out where the game's chat logs may be and which of those folders are in use.
 * chat_logs_candidates builds an ordered list of paths from the home, data and documents folders,
 * Wine prefixes and Steam libraries, without requiring that they exist. find_chat_logs then keeps
 * the ones that are folders and dates each by its newest log. A configured folder bypasses the
 * whole search. Missing places stay in the candidate list because the final error message names
 * them.
 */
#include "chat_logs_folder.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "file_time.hpp"

namespace vigilor::chatlogs {
namespace fs = std::filesystem;
namespace {

// Must stay relative: appending an absolute path with / would replace the folder on its left.
const fs::path LOGS_UNDER_DOCUMENTS = fs::path("EVE") / "logs" / "Chatlogs";

// An error, such as a parent that may not be entered, counts as not being a folder.
bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Each user's documents folders in a Wine prefix's drive_c.
void add_wine_users(const fs::path& drive_c, std::vector<fs::path>& out) {
    std::error_code ec;
    const fs::path users = drive_c / "users";
    if (!is_dir(users)) {
        out.push_back(users / "<user>" / "Documents" / LOGS_UNDER_DOCUMENTS);  // shown in the message
        return;
    }
    std::vector<fs::path> found;
    // An error while listing ends the loop but keeps the users found so far.
    for (fs::directory_iterator it(users, ec), end; !ec && it != end; it.increment(ec)) found.push_back(it->path());
    // Directory order is unspecified. Sorting keeps the candidate order steady between runs, and
    // find_chat_logs lets the earlier candidate win a tie.
    std::sort(found.begin(), found.end());
    for (const auto& user : found) {
        // Both spellings are added unchecked; find_chat_logs drops those that do not exist.
        out.push_back(user / "Documents" / LOGS_UNDER_DOCUMENTS);
        out.push_back(user / "My Documents" / LOGS_UNDER_DOCUMENTS);
    }
}

// The "path" entries of a Steam libraryfolders.vdf.
std::vector<fs::path> steam_libraries(const fs::path& steam) {
    // The Steam folder is itself a library, so it is returned even when the file cannot be opened
    // and the loop reads nothing.
    std::vector<fs::path> out{steam};
    std::ifstream in(steam / "steamapps" / "libraryfolders.vdf");
    std::string line;
    while (std::getline(in, line)) {
        // Collects the quoted strings of one line: "path" "/mnt/games" gives two, the key and its
        // value. The state starts afresh on each line, so a string cannot run over a line end.
        std::vector<std::string> quoted;
        std::string cur;
        bool inside = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (!inside) {
                if (c == '"') inside = true, cur.clear();
            } else if (c == '\\' && i + 1 < line.size()) {
                // A backslash takes the next character as it is, so an escaped quote does not end
                // the string and a doubled backslash becomes one.
                cur += line[++i];
            } else if (c == '"') {
                inside = false;
                quoted.push_back(cur);
            } else {
                cur += c;
            }
        }
        // Lines with a single string, such as the name that opens a block, fail the count and are
        // skipped.
        if (quoted.size() == 2 && quoted[0] == "path" && !quoted[1].empty()) out.emplace_back(quoted[1]);
    }
    return out;
}

std::string joined(const std::vector<fs::path>& places) {
    std::string s;
    for (const auto& p : places) s += "\n  " + p.string();
    return s;
}

}  // namespace

ChatLogsSearch ChatLogsSearch::from_environment() {
    ChatLogsSearch s;
    // An unset variable and an empty one look the same, and chat_logs_candidates uses its defaults
    // for both the data and documents folders.
    auto env = [](const char* name) { const char* v = std::getenv(name); return v ? std::string(v) : std::string(); };
    s.home = env("HOME");
    s.data_home = env("XDG_DATA_HOME");
    s.documents = env("XDG_DOCUMENTS_DIR");
    return s;
}

std::vector<fs::path> chat_logs_candidates(const ChatLogsSearch& search) {
    const fs::path& home = search.home;
    std::vector<fs::path> out;
    out.push_back((search.documents.empty() ? home / "Documents" : search.documents) / LOGS_UNDER_DOCUMENTS);
    // A documents folder set in the environment adds to the usual one and does not replace it.
    if (!search.documents.empty()) out.push_back(home / "Documents" / LOGS_UNDER_DOCUMENTS);
    add_wine_users(home / ".wine" / "drive_c", out);

    const fs::path data_home = search.data_home.empty() ? home / ".local" / "share" : search.data_home;
    std::vector<fs::path> steams{data_home / "Steam", home / ".local" / "share" / "Steam", home / ".steam" / "steam",
                                 home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam"};
    // Several Steam paths can lead to one library, for instance when data_home is ~/.local/share.
    // Comparing resolved paths avoids walking its users again.
    std::set<fs::path> libraries_seen;
    for (const auto& steam : steams) {
        for (const auto& library : steam_libraries(steam)) {
            std::error_code ec;
            const fs::path key = fs::weakly_canonical(library, ec);
            if (!libraries_seen.insert(ec ? library : key).second) continue;
            add_wine_users(library / "steamapps" / "compatdata" / "8500" / "pfx" / "drive_c", out);
        }
    }
    add_wine_users(home / ".var" / "app" / "com.eveonline.EveOnline" / "data" / "staging_prefix" / "drive_c", out);
    add_wine_users(home / "Games" / "eve-online" / "drive_c", out);
    // The same folder reached twice (a symlinked ~/.steam/steam) is listed once.
    std::vector<fs::path> unique;
    std::set<fs::path> seen;
    for (auto& p : out) {
        std::error_code ec;
        // weakly_canonical also accepts paths that do not exist, as many here will not. The
        // resolved path serves only for comparison; the list keeps the first spelling met.
        const fs::path key = fs::weakly_canonical(p, ec);
        if (seen.insert(ec ? p : key).second) unique.push_back(std::move(p));
    }
    return unique;
}

// Empty when the folder holds no regular .txt file or cannot be listed. Names are not parsed, so
// any .txt file counts.
std::optional<std::chrono::system_clock::time_point> newest_log_time(const fs::path& folder) {
    std::optional<std::chrono::system_clock::time_point> newest;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".txt") continue;
        struct stat st {};
        // A file deleted between the listing and this call is skipped without ending the search.
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const auto t = modified_time(st);
        if (!newest || t > *newest) newest = t;
    }
    return newest;
}

Result<std::vector<ChatLogsFound>, std::string> find_chat_logs(const ChatLogsSearch& search,
                                                               std::chrono::system_clock::time_point since) {
    // A configured folder is final: if it is wrong the search fails instead of quietly using
    // another. One without logs is accepted, with no newest time.
    if (!search.configured.empty()) {
        const fs::path folder(search.configured);
        if (!is_dir(folder)) return Err{"the chat-log folder set in the configuration, " + folder.string() +
                                         ", does not exist or is not a folder"};
        return std::vector<ChatLogsFound>{{folder, newest_log_time(folder)}};
    }
    const auto places = chat_logs_candidates(search);
    std::vector<ChatLogsFound> written_since;
    std::optional<ChatLogsFound> best;
    for (const auto& place : places) {
        if (!is_dir(place)) continue;
        ChatLogsFound found{place, newest_log_time(place)};
        // Copied, not moved, because found may still become best below.
        if (found.newest && *found.newest >= since) written_since.push_back(found);
        // A folder with logs beats an empty one; of two with logs, the newer wins.
        if (!best || (found.newest && (!best->newest || *found.newest > *best->newest))) best = std::move(found);
    }
    // All folders written since the given time are returned, so several installations can be in
    // use together. Otherwise one is chosen: among an empty folder, one last written three days
    // ago and one five days ago, the three-day one wins.
    if (!written_since.empty()) return written_since;
    if (best) return std::vector<ChatLogsFound>{std::move(*best)};
    return Err{"no chat-log folder found. The game writes its chat logs only while its setting \"Log chat to "
               "file\" is on; after turning it on, change system or log in again. "
               "Places looked at:" + joined(places)};
}

}  // namespace vigilor::chatlogs
