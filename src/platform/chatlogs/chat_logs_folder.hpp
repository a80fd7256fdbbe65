#pragma once
// Where the game writes its chat logs on this machine. The game runs under Wine or Proton, so
// the folder sits in one of several prefixes; the one whose newest log is newest wins.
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

// The folder to read, or why there is none: the places looked at, and the game's "Log chat to
// file" setting that must be on.
Result<ChatLogsFound, std::string> find_chat_logs(const ChatLogsSearch& search);

// Every place looked at, in order, whether it exists or not (for the message and the tests).
std::vector<std::filesystem::path> chat_logs_candidates(const ChatLogsSearch& search);

// The newest write time of the *.txt files directly in `folder`, if any.
std::optional<std::chrono::system_clock::time_point> newest_log_time(const std::filesystem::path& folder);

}  // namespace vigilor::chatlogs
