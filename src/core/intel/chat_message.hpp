#pragma once
// One message read from one of the game's chat logs: what the log reader hands to the intel.
#include <chrono>
#include <cstdint>
#include <string>

namespace vigilor {

struct ChatMessage {
    std::string channel_name;   // the header's Channel Name ("Local", "delve.intel")
    std::string listener;       // the character whose log it is (the header's Listener)
    std::uint64_t character_id = 0;  // from the file name; 0 for very old clients
    std::chrono::system_clock::time_point time;  // UTC, as the game wrote it
    std::string author;
    std::string text;            // UTF-8
    bool before_start = false;   // read back from before the reader started (stamped before its second)
    bool local = false;          // from a Local log
    // When the log it came from began (the file name's date and time, UTC): a character whose
    // newest Local log began before the last downtime and says nothing since is logged off.
    std::chrono::system_clock::time_point log_started;
};

}  // namespace vigilor
