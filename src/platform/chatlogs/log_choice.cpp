/*
 * Picks log files by channel and age in one pass over a folder, keeping on request the latest
 * started log per channel and character. A folder that cannot be opened gives an empty list; an
 * error midway ends the pass with what was gathered.
 */
#include "log_choice.hpp"

#include <map>
#include <system_error>

#include "core/intel/intel_watch.hpp"
#include "file_time.hpp"

namespace vigilor::chatlogs {
namespace fs = std::filesystem;

ChannelChoice local_and_intel_channels(std::vector<std::string> intel_channels) {
    return [named = std::move(intel_channels)](std::string_view channel) {
        return is_local_channel_name(channel) || is_intel_channel(channel, named);
    };
}

bool started_after(const LogFileName& a, std::string_view a_file, const LogFileName& b, std::string_view b_file) {
    if (a.session != b.session) return a.session > b.session;
    // Equal sessions are settled by the file name as text, so the choice does not depend on the
    // order the directory lists them.
    return a_file > b_file;
}

std::vector<ChosenLog> chosen_logs(const fs::path& folder, const ChannelChoice& choice,
                                   std::chrono::system_clock::time_point oldest, bool newest_only) {
    std::vector<ChosenLog> all;
    std::map<LogKey, std::size_t> newest;  // index in `all`
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        auto name = parse_log_file_name(file);
        if (!name || !choice(name->channel)) continue;
        const auto written = entry_modified_time(it->path());
        if (!written || *written < oldest) continue;
        if (newest_only) {
            // all.size() is the slot the push_back below fills. A later log replaces the known one
            // in that slot, so the stored indexes stay right.
            auto [at, added] = newest.try_emplace(log_key(*name), all.size());
            if (!added) {
                ChosenLog& known = all[at->second];
                if (started_after(*name, file, known.name, known.file)) known = {std::move(*name), std::move(file)};
                continue;
            }
        }
        all.push_back({std::move(*name), std::move(file)});
    }
    return all;
}

}  // namespace vigilor::chatlogs
