/*
 * Turns a chat log's name and raw lines into typed values. A line goes through
 * utf16le_line_to_utf8 first, because HeaderParser and parse_log_line both expect UTF-8. File
 * names and message lines share one path for their times: the digits are checked, converted by
 * number, then range-checked in make_time. Input that does not fit gives an empty optional, not an
 * exception. HeaderParser alone keeps state between calls, so one instance serves one log.
 */
#include "chat_log_format.hpp"

#include "core/records/text.hpp"

namespace vigilor::chatlogs {
namespace {

// False for an empty field too, so a missing number is never read as 0. Callers run this before
// number, which checks nothing itself.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Expects digits only and does not watch for overflow. Up to 19 digits fit in 64 bits, which is
// why ids are capped at that length.
std::uint64_t number(std::string_view s) {
    std::uint64_t n = 0;
    for (char c : s) n = n * 10 + static_cast<std::uint64_t>(c - '0');
    return n;
}

std::optional<Clock::time_point> make_time(std::uint64_t y, std::uint64_t mo, std::uint64_t d, std::uint64_t h,
                                           std::uint64_t mi, std::uint64_t s) {
    using namespace std::chrono;
    const year_month_day date{year{static_cast<int>(y)}, month{static_cast<unsigned>(mo)},
                              day{static_cast<unsigned>(d)}};
    // The clock counts nanoseconds: years far from ours do not fit it (nor were logs written then).
    if (!date.ok() || y < 1970 || y > 2200 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    // A second of 60 is let through for leap seconds and carries over: 23:59:60 becomes 00:00:00
    // of the next day.
    return sys_days{date} + hours{h} + minutes{mi} + seconds{s};
}

// Appends one code point in one to four bytes. U+20AC takes the three-byte branch and gives E2 82
// AC. Surrogates are not filtered here; the caller replaces them first.
void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::optional<LogFileName> parse_log_file_name(std::string_view name) {
    constexpr std::string_view ext = ".txt";
    // The size test also refuses a bare ".txt", which would leave no name to split.
    if (name.size() <= ext.size() || name.substr(name.size() - ext.size()) != ext) return std::nullopt;
    name.remove_suffix(ext.size());
    // Up to three fields from the end: the date, the time and (from newer clients) the id.
    std::string_view fields[3];
    // Cutting from the right leaves underscores in the channel alone.
    // "My_Chan_20240102_030405_123" gives fields "123", "030405", "20240102", so fields[0] is the
    // last part of the name.
    std::string_view rest = name;
    int n = 0;
    for (; n < 3; ++n) {
        const auto at = rest.rfind('_');
        if (at == std::string_view::npos) break;
        fields[n] = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    auto build = [](std::string_view channel, std::string_view date, std::string_view time,
                    std::string_view id) -> std::optional<LogFileName> {
        if (channel.empty() || date.size() != 8 || time.size() != 6 || !all_digits(date) || !all_digits(time))
            return std::nullopt;
        // An empty id is allowed and ends up as 0. The length cap keeps number from wrapping
        // around.
        if (!id.empty() && (!all_digits(id) || id.size() > 19)) return std::nullopt;
        auto at = make_time(number(date.substr(0, 4)), number(date.substr(4, 2)), number(date.substr(6, 2)),
                            number(time.substr(0, 2)), number(time.substr(2, 2)), number(time.substr(4, 2)));
        if (!at) return std::nullopt;
        return LogFileName{std::string(channel), *at, id.empty() ? 0 : number(id)};
    };
    // With an id: channel_date_time_id; the channel is what precedes the three fields.
    if (n == 3 && fields[0].size() != 6) {
        // The 3 counts the underscores between the parts. For a 27-character
        // "My_Chan_20240102_030405_123" this is 27 - 3 - 6 - 8 - 3 = 7, leaving "My_Chan".
        const std::string_view channel = name.substr(0, name.size() - fields[0].size() - fields[1].size() -
                                                            fields[2].size() - 3);
        if (auto r = build(channel, fields[2], fields[1], fields[0])) return r;
    }
    if (n >= 2) {
        const std::string_view channel = name.substr(0, name.size() - fields[0].size() - fields[1].size() - 2);
        // Here the last field is the time and the one before it the date. A third field, if one
        // was split off, belongs to the channel and stays in it.
        return build(channel, fields[1], fields[0], {});
    }
    return std::nullopt;
}

std::string utf16le_line_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    // Rounds down, so an odd last byte is ignored and unit never reads past the end.
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) -> char16_t {
        // Low byte first: AC 20 becomes 0x20AC. Without the unsigned casts, a byte of 0x80 or more
        // could be sign-extended and spoil the other half.
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    std::size_t i = 0;
    while (i < units && unit(i) == 0xFEFF) ++i;  // the marks the game puts before each line
    std::size_t end = units;
    // The comparison with i comes first, since a line that is empty or all marks has no last unit
    // to look at.
    if (end > i && unit(end - 1) == u'\r') --end;
    for (; i < end; ++i) {
        const char16_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < end && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600. The extra step of i then passes over the second half.
            put_utf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            put_utf8(out, 0xFFFD);
        } else if (c == 0xFEFF) {
            continue;  // a mark in the middle carries nothing
        } else {
            put_utf8(out, c);
        }
    }
    return out;
}

std::optional<Clock::time_point> parse_log_time(std::string_view t) {
    // YYYY.MM.DD HH:MM:SS
    if (t.size() != 19 || t[4] != '.' || t[7] != '.' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    // The length and separators are already checked, so these offsets hold. Only digits are tested
    // here; month 13 or hour 24 is refused by make_time.
    const std::string_view parts[6] = {t.substr(0, 4),  t.substr(5, 2),  t.substr(8, 2),
                                       t.substr(11, 2), t.substr(14, 2), t.substr(17, 2)};
    for (auto p : parts)
        if (!all_digits(p)) return std::nullopt;
    return make_time(number(parts[0]), number(parts[1]), number(parts[2]), number(parts[3]), number(parts[4]),
                     number(parts[5]));
}

std::optional<LogLine> parse_log_line(std::string_view s) {
    // "[ " time " ] " author " > " text
    if (s.size() < 25 || s.substr(0, 2) != "[ " || s.substr(21, 3) != " ] ") return std::nullopt;
    auto time = parse_log_time(s.substr(2, 19));
    if (!time) return std::nullopt;
    std::string_view rest = s.substr(24);
    // The first arrow splits the line, so later ones stay in the message: "A > b > c" is author
    // "A" and text "b > c".
    const auto arrow = rest.find(" > ");
    if (arrow == std::string_view::npos) {
        // An empty message leaves "Author >" at the end of the line.
        if (rest.size() >= 2 && rest.substr(rest.size() - 2) == " >")
            return LogLine{*time, std::string(trim(rest.substr(0, rest.size() - 2))), {}};
        return std::nullopt;
    }
    return LogLine{*time, std::string(trim(rest.substr(0, arrow))), std::string(rest.substr(arrow + 3))};
}

// Call it for each line from the top of the log. After the second rule, further lines change
// nothing and it keeps returning true.
bool HeaderParser::feed(std::string_view line) {
    if (done()) return true;
    const std::string_view t = trim(line);
    if (t.size() >= 10 && t.find_first_not_of('-') == std::string_view::npos) {
        ++rules_;
        return done();
    }
    // Fields count only between the first and second rule; text before the block is ignored.
    if (rules_ != 1) return false;
    // Splits at the first colon, so a value may hold colons itself. A repeated key overwrites the
    // earlier value.
    const auto colon = t.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view key = trim(t.substr(0, colon));
    const std::string_view value = trim(t.substr(colon + 1));
    if (key == "Channel ID") header_.channel_id = std::string(value);
    else if (key == "Channel Name") header_.channel_name = std::string(value);
    else if (key == "Listener") header_.listener = std::string(value);
    return false;
}

bool is_local_channel_name(std::string_view file_channel) {
    return file_channel == "Local" || file_channel == "Lokal";
}

// Either sign is enough, so a log whose header gave no channel id is still recognised by its file
// name.
bool is_local_log(const LogHeader& header, std::string_view file_channel) {
    return header.channel_id == "local" || is_local_channel_name(file_channel);
}

}  // namespace vigilor::chatlogs
