#pragma once
// The game's chat-log files as bytes on disk: the file name, the UTF-16 LE text, the header
// and the message lines. Plain functions, no file access.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vigilor::chatlogs {

using Clock = std::chrono::system_clock;

// `<channel>_<YYYYMMDD>_<HHMMSS>_<character id>.txt`; very old clients wrote no character id.
struct LogFileName {
    std::string channel;            // as in the name: may hold dots, spaces and underscores
    Clock::time_point session;      // the name's date and time (UTC)
    std::uint64_t character_id = 0; // 0 when the name has none
};
std::optional<LogFileName> parse_log_file_name(std::string_view name);

// The block between the two rules of dashes at the top of a log.
struct LogHeader {
    std::string channel_id;    // "local" for Local; a number or an old tuple text otherwise
    std::string channel_name;
    std::string listener;      // the character whose log it is
};

// `[ YYYY.MM.DD HH:MM:SS ] Author > text`
struct LogLine {
    Clock::time_point time;
    std::string author;
    std::string text;
};

// One line of UTF-16 LE code units (an even number of bytes, without its line feed) as UTF-8:
// byte-order marks at its start and a carriage return at its end dropped, a lone surrogate
// turned into U+FFFD.
std::string utf16le_line_to_utf8(std::string_view bytes);

// A message line, or none for anything else (a header line, an empty line).
std::optional<LogLine> parse_log_line(std::string_view utf8);

// Header lines are fed one by one (UTF-8); true once the closing rule has been seen.
class HeaderParser {
public:
    bool feed(std::string_view utf8);
    bool done() const { return rules_ >= 2; }
    const LogHeader& header() const { return header_; }

private:
    int rules_ = 0;
    LogHeader header_;
};

// "YYYY.MM.DD HH:MM:SS" as UTC.
std::optional<Clock::time_point> parse_log_time(std::string_view text);

// Whether a file name's channel is Local: "Local", or its name in a client language known to
// differ ("Lokal", German). Logs are chosen by their file names before any is opened.
bool is_local_channel_name(std::string_view file_channel);

// Whether a log (chosen by its file name) is a Local log: by its header's channel id, or the
// file's channel name.
bool is_local_log(const LogHeader& header, std::string_view file_channel);

}  // namespace vigilor::chatlogs
