#pragma once
// Where the game writes its chat logs on this machine. The game runs under Wine or Proton, so
// the folders sit in one or several prefixes (two game clients may run from two): each
// prefix written to since the last downtime is read.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/records/result.hpp"

namespace vigilor::chatlogs {

struct ChatLogsSearch {
    std::filesystem::path home;          // the user's home folder
    std::filesystem::path data_home;     // $XDG_DATA_HOME; empty: home/.local/share
    std::filesystem::path documents;     // $XDG_DOCUMENTS_DIR; empty: home/Documents
    std::string configured;              // a folder the user set: used as it is when not empty

    // HOME, XDG_DATA_HOME and XDG_DOCUMENTS_DIR from the environment; nothing configured.
    static ChatLogsSearch from_environment();
};

struct ChatLogsFound {
    std::filesystem::path folder;
    // When the newest *.txt in it was last written; none in an empty folder.
    std::optional<std::chrono::system_clock::time_point> newest;
};

// The folders to read, or why there is none (the places looked at, and the game's "Log chat to
// file" setting that must be on). The folder set in the configuration alone when there is one;
// else every candidate holding a log written at `since` or later (the last downtime: a client
// has run from that prefix since), in the candidates' order; when none does, the one with the
// newest log, or an empty one (the game writes there once its logging is on).
Result<std::vector<ChatLogsFound>, std::string> find_chat_logs(const ChatLogsSearch& search,
                                                               std::chrono::system_clock::time_point since);

// Every place looked at, in order, whether it exists or not (for the message and the tests).
std::vector<std::filesystem::path> chat_logs_candidates(const ChatLogsSearch& search);

// The newest write time of the *.txt files directly in `folder`, if any.
std::optional<std::chrono::system_clock::time_point> newest_log_time(const std::filesystem::path& folder);

}  // namespace vigilor::chatlogs
