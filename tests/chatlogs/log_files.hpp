/*
 * Builds the bytes of chat logs for tests and puts them on disk. Callers pass UTF-8; header() and
 * message() compose the text, log_line() frames each line, and utf16() encodes it last. What they
 * return is already encoded, so pieces can be joined with + and given to append(), but not encoded
 * again. append() only adds at the end, so a log's header has to be written before its messages.
 */
#pragma once
// Chat logs as the game writes them: UTF-16 LE, a byte-order mark at the start of the file and
// of each line, CRLF line ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace vigilor::testing {

using Clock = std::chrono::system_clock;

// Expects whole UTF-8 sequences: the lead byte alone decides how many bytes follow. The mark EF BB
// BF decodes to U+FEFF and comes out as FF FE.
inline std::string utf16(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        int more = 0;
        if (c >= 0xF0) cp = c & 0x07, more = 3;
        else if (c >= 0xE0) cp = c & 0x0F, more = 2;
        else if (c >= 0xC0) cp = c & 0x1F, more = 1;
        ++i;
        for (; more > 0; --more, ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        auto put = [&](char32_t u) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        };
        if (cp >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, giving D83D then
            // DE00.
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// One line as the game writes it: mark, text, CRLF.
inline std::string log_line(const std::string& utf8) { return utf16("\xEF\xBB\xBF" + utf8 + "\r\n"); }

// UTC, whatever the machine's time zone; fractions of a second are lost.
inline std::string stamp(Clock::time_point t) {
    const std::time_t tt = Clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y.%m.%d %H:%M:%S", &tm);
    return buf;
}

inline std::string message(Clock::time_point t, const std::string& author, const std::string& text) {
    return log_line("[ " + stamp(t) + " ] " + author + " > " + text);
}

// The file's first mark and the header block.
inline std::string header(const std::string& id, const std::string& name, const std::string& listener,
                          Clock::time_point started) {
    const std::string rule = "---------------------------------------------------------------";
    return log_line("") + log_line(rule) + log_line("  Channel ID:      " + id) +
           log_line("  Channel Name:    " + name) + log_line("  Listener:        " + listener) +
           log_line("  Session started: " + stamp(started)) + log_line(rule);
}

// Binary mode keeps the encoded bytes untouched. The temporary stream closes within the statement,
// so its buffer is flushed before the return.
inline void append(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::app) << bytes;
}

inline void set_mtime(const std::filesystem::path& p, Clock::time_point t) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    // Access time first, then modification time, both in whole seconds.
    const timespec times[2] = {{secs, 0}, {secs, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

}  // namespace vigilor::testing
