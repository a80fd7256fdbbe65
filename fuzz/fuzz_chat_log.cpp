// Fuzzes the chat-log reading: the first byte chooses the log's file name (Local or an intel
// channel), where the file is cut and the size of the chunks it is read back in; the rest is
// the file as the game would write it (UTF-16 LE). Checked:
//   - every line decodes to valid UTF-8, and the header and message readers take any line;
//   - the lines read from the end backwards are those read forwards, in reverse, and so is
//     the unended line after the last line end;
//   - a log caught up at start (looked back from its end) and the same log read forwards from
//     its start give the same messages, before and after the rest of the file is appended.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.hpp"
#include "platform/chatlogs/backward_lines.hpp"
#include "platform/chatlogs/chat_log_file.hpp"
#include "platform/chatlogs/chat_log_format.hpp"

namespace {

using namespace vigilor;
using namespace vigilor::chatlogs;

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

bool is_lf(std::string_view b, std::size_t i) { return b[i] == '\n' && b[i + 1] == '\0'; }

// The lines of `bytes` (even length) read forwards, and what follows the last line end.
std::vector<std::string_view> forward_lines(std::string_view bytes, std::string_view& tail) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t j = 0; j + 1 < bytes.size(); j += 2) {
        if (!is_lf(bytes, j)) continue;
        lines.push_back(bytes.substr(start, j - start));
        start = j + 2;
    }
    tail = bytes.substr(start);
    return lines;
}

void check_lines(std::string_view bytes, std::size_t chunk) {
    HeaderParser header;
    std::string_view tail;
    const auto lines = forward_lines(bytes, tail);
    for (const auto line : lines) {
        const std::string text = utf16le_line_to_utf8(line);
        fuzz::check(valid_utf8(text));
        header.feed(text);
        if (auto m = parse_log_line(text)) fuzz::check(valid_utf8(m->author) && valid_utf8(m->text));
        parse_log_file_name(text);
    }
    // Backwards over the same bytes, in chunks of any size (lines longer than a chunk among
    // them): lines shorter than max_line never end the look.
    BackwardLines back([&](std::uint64_t at, std::size_t size, std::string& out) -> std::optional<std::string> {
        out.assign(bytes.substr(static_cast<std::size_t>(at), size));
        return std::nullopt;
    }, 0, bytes.size(), 1 << 20, {}, chunk);
    std::size_t i = lines.size();
    while (auto line = back.next()) {
        fuzz::check(i > 0 && *line == lines[--i]);
    }
    fuzz::check(i == 0 && back.ended() == BackwardLines::End::Beginning);
    fuzz::check(back.tail() && *back.tail() == tail);
}

struct Seen {
    std::vector<std::string> lines;
    Emit emit() {
        return [this](ChatMessage&& m) {
            lines.push_back(m.channel_name + "|" + m.listener + "|" + m.author + "|" + m.text + "|" +
                            std::to_string(m.time.time_since_epoch().count()) + (m.local ? "|L" : ""));
        };
    }
};

// One scratch file for the whole run, removed at its end.
const std::string& scratch() {
    struct File {
        std::string path;
        File() {
            char name[] = "/tmp/fuzz_chat_log_XXXXXX";
            const int fd = ::mkstemp(name);
            if (fd < 0) std::abort();
            ::close(fd);
            path = name;
        }
        ~File() { ::unlink(path.c_str()); }
    };
    static const File file;
    return file.path;
}

void write_file(std::string_view bytes, bool append) {
    const int fd = ::open(scratch().c_str(), O_WRONLY | (append ? O_APPEND : O_TRUNC));
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The two ways a log is first read, side by side.
void check_followed(std::string_view bytes, bool local, std::size_t cut) {
    const auto name = parse_log_file_name(local ? "Local_20261217_110512_1.txt" : "delve.intel_20261217_110512_1.txt");
    if (!name) std::abort();
    write_file(bytes.substr(0, cut), false);
    FollowedLog caught(scratch(), *name, ReadLimits{});
    FollowedLog forward(scratch(), *name, ReadLimits{});
    Seen a, b;
    const auto everything = std::chrono::system_clock::time_point::min();
    const auto problem_a = caught.catch_up(CatchUp{std::chrono::system_clock::now(), everything, {}, {}}, a.emit());
    const auto problem_b = forward.read_more(b.emit());
    fuzz::check(a.lines == b.lines);
    fuzz::check(problem_a.has_value() == problem_b.has_value());
    write_file(bytes.substr(cut), true);
    caught.read_more(a.emit());
    forward.read_more(b.emit());
    fuzz::check(a.lines == b.lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    parse_log_file_name(input.substr(0, 200));
    const std::string_view file = input.substr(0, input.size() & ~std::size_t{1});
    check_lines(file, 2 + 2 * (data[0] % 97));
    check_followed(input, (data[0] & 1) != 0, input.size() * (data[0] >> 1) / 127);
    return 0;
}
