#pragma once
// Which logs of a folder the reader follows, chosen by their file names alone: the channel
// (Local and the intel channels), and of each channel and character the newest log.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chat_log_format.hpp"

namespace vigilor::chatlogs {

// Whether the logs of a channel are read, by the channel as their file name writes it.
using ChannelChoice = std::function<bool(std::string_view file_channel)>;

// Local (is_local_channel_name) and the intel channels (is_intel_channel: those named, or
// when none is named every channel whose name holds "intel").
ChannelChoice local_and_intel_channels(std::vector<std::string> intel_channels);

// A log is followed per channel and character.
using LogKey = std::pair<std::string, std::uint64_t>;
inline LogKey log_key(const LogFileName& name) { return {name.channel, name.character_id}; }

// Whether the log named `a` (file `a_file`) was started after the one named `b`, of the same
// channel and character.
bool started_after(const LogFileName& a, std::string_view a_file, const LogFileName& b, std::string_view b_file);

struct ChosenLog {
    LogFileName name;
    std::string file;  // its name in the folder
};

// The logs of chosen channels in `folder` last written at `oldest` or later; with `newest_only`
// only the newest of each channel and character. Nothing else in the folder is looked at
// beyond its name.
std::vector<ChosenLog> chosen_logs(const std::filesystem::path& folder, const ChannelChoice& choice,
                                   std::chrono::system_clock::time_point oldest, bool newest_only);

}  // namespace vigilor::chatlogs
