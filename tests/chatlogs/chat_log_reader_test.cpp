#include "platform/chatlogs/chat_log_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "chatlogs/reader_harness.hpp"

namespace vigilor::chatlogs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::append;
using testing::header;
using testing::message;
using testing::ScratchDir;
using ::testing::ElementsAre;

const std::string GERMAN = "Chatkanal ge\xC3\xA4ndert zu Lokal: Gro\xC3\x9F\xC3\xBC\xC3\x9F*";

TEST(ChatLogReader, StartReadsBackOnlyTheLastTenMinutesOfTheNewestLogs) {
    ScratchDir dir;
    testing::CapturedDiagnostics diagnostics;
    const auto now = Clock::now();
    const fs::path intel = dir / "delve.intel_20261217_110512_2112345678.txt";
    append(intel, header("-55512", "delve.intel", "Mark Ashford", now - 2h) + message(now - 2h, "A", "2 h") +
                      message(now - 30min, "A", "30 min") + message(now - 11min, "A", "11 min") +
                      message(now - 9min, "B b", "9 min") + message(now - 1min, "C", "1 min"));
    // An earlier log of the same channel and character, written to recently: not the newest.
    append(dir / "delve.intel_20261216_110512_2112345678.txt",
           header("-55512", "delve.intel", "Mark Ashford", now - 1h) + message(now - 1min, "A", "earlier log"));
    // A log with only old lines, and one not written for two days.
    append(dir / "old_20261217_090000_2112345678.txt",
           header("-1", "old", "Mark Ashford", now - 3h) + message(now - 3h, "A", "old line"));
    const fs::path stale = dir / "stale_20261215_090000_2112345678.txt";
    append(stale, header("-2", "stale", "Mark Ashford", now - 50h) + message(now - 1min, "A", "stale log"));
    testing::set_mtime(stale, now - 48h);

    testing::ReaderRun run(dir);
    run.start();
    const auto got = run.sync();
    EXPECT_THAT(testing::texts(got), ElementsAre("9 min", "1 min"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].channel_name, "delve.intel");
    EXPECT_EQ(got[0].channel_id, "-55512");
    EXPECT_EQ(got[0].listener, "Mark Ashford");
    EXPECT_EQ(got[0].character_id, 2112345678u);
    EXPECT_EQ(got[0].author, "B b");
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(got[0].time),
              std::chrono::floor<std::chrono::seconds>(now - 9min));
    EXPECT_TRUE(got[0].before_start);
    EXPECT_FALSE(got[0].local);
    EXPECT_GT(run.wakes.load(), 0);

    const auto status = run.reader->status();
    EXPECT_EQ(status.folder, dir.path());
    EXPECT_EQ(status.files_followed, 3u);  // delve.intel, old, sync
    EXPECT_TRUE(status.watching);
    ASSERT_TRUE(status.newest_write.has_value());
    EXPECT_LT(std::chrono::abs(*status.newest_write - Clock::now()), 30s);
    EXPECT_TRUE(status.last_problem.empty()) << status.last_problem;
    EXPECT_EQ(diagnostics.count("chat logs"), 0u);
}

TEST(ChatLogReader, LocalLogGivesTheNewestOldLineTheCallerWants) {
    ScratchDir dir;
    const auto now = Clock::now();
    const std::string old_lines = message(now - 5h, "EVE System", "Channel changed to Local : 1DQ1-A*") +
                                  message(now - 3h, "EVE System", "Channel changed to Local : 8QT-H4*") +
                                  message(now - 2h, "Someone", "o7") + message(now - 1min, "Someone", "recent");
    append(dir / "Local_20261217_110512_2112345678.txt", header("local", "Local", "Mark Ashford", now - 5h) + old_lines);
    // A German client's Local, found by its channel id alone.
    append(dir / "Lokal_20261217_110512_2112345679.txt",
           header("local", "Lokal", "Kel Marrow", now - 5h) + message(now - 4h, "EVE-System", GERMAN) +
               message(now - 3h, "Jemand", "Gr\xC3\xBC\xC3\x9F" "e"));
    // The same lines in a channel that is not Local: nothing old.
    append(dir / "corp_20261217_110512_2112345678.txt", header("-7", "corp", "Mark Ashford", now - 5h) + old_lines);

    std::vector<std::string> asked;  // only ever touched on the reader's thread, read after it stops
    testing::ReaderRun run(dir);
    ChatLogReaderOptions options;
    options.keep_old_local = [&asked](const ChatMessage& m) {
        asked.push_back(m.text);
        return m.author.rfind("EVE", 0) == 0;
    };
    run.start(std::move(options));
    const auto got = run.sync();
    run.reader.reset();

    std::vector<std::string> local, german, corp;
    for (const auto& m : got) {
        EXPECT_TRUE(m.before_start);
        (m.channel_name == "Local" ? local : m.channel_name == "Lokal" ? german : corp).push_back(m.text);
        EXPECT_EQ(m.local, m.channel_name != "corp");
    }
    EXPECT_THAT(local, ElementsAre("Channel changed to Local : 8QT-H4*", "recent"));
    EXPECT_THAT(german, ElementsAre(GERMAN));
    EXPECT_THAT(corp, ElementsAre("recent"));
    // Asked from the newest old line back, and no further than the first it wants.
    std::sort(asked.begin(), asked.end());
    EXPECT_THAT(asked, ElementsAre("Channel changed to Local : 8QT-H4*", GERMAN, "Gr\xC3\xBC\xC3\x9F" "e", "o7"));
}

// The behaviours that must hold with inotify and with the once-a-second fallback alike.
class ReaderModes : public ::testing::TestWithParam<bool> {
protected:
    ChatLogReaderOptions options() const {
        ChatLogReaderOptions o;
        o.poll_only = GetParam();
        return o;
    }
};

TEST_P(ReaderModes, ALineWrittenInPiecesArrivesWholeAndDecoded) {
    ScratchDir dir;
    const fs::path log = dir / "delve.intel_20261217_110512_1.txt";
    append(log, header("-1", "delve.intel", "Mark Ashford", Clock::now()));
    testing::ReaderRun run(dir);
    run.start(options());
    run.sync();
    const std::string line = message(Clock::now(), "Kel Marrow", GERMAN);
    const std::size_t cut = line.find(testing::utf16("\xC3\xA4")) + 1;  // inside the 'ä'
    append(log, line.substr(0, cut));
    EXPECT_TRUE(run.sync().empty());
    append(log, line.substr(cut, 10));
    EXPECT_TRUE(run.sync().empty());
    append(log, line.substr(cut + 10) + message(Clock::now(), "Arden Voss", "1DQ  Kel Marrow"));
    const auto got = run.sync();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, GERMAN);
    EXPECT_EQ(got[0].author, "Kel Marrow");
    EXPECT_FALSE(got[0].before_start);
    EXPECT_EQ(got[1].text, "1DQ  Kel Marrow");
    EXPECT_EQ(run.reader->status().watching, !GetParam());
}

TEST_P(ReaderModes, ANewLogOfTheSameChannelAndCharacterTakesOver) {
    ScratchDir dir;
    const fs::path first = dir / "delve.intel_20261217_110512_1.txt";
    const fs::path second = dir / "delve.intel_20261217_120005_1.txt";
    const fs::path other = dir / "delve.intel_20261217_120005_2.txt";  // another character: its own log
    append(first, header("-1", "delve.intel", "One", Clock::now()));
    testing::ReaderRun run(dir);
    run.start(options());
    run.sync();
    append(first, message(Clock::now(), "A", "first log"));
    run.sync();
    append(second, header("-1", "delve.intel", "One", Clock::now()) + message(Clock::now(), "A", "second log"));
    append(other, header("-1", "delve.intel", "Two", Clock::now()) + message(Clock::now(), "A", "other character"));
    run.sync();
    append(first, message(Clock::now(), "A", "late line in the first log"));
    const auto got = run.sync();
    EXPECT_THAT(testing::texts(got), ::testing::UnorderedElementsAre("first log", "second log", "other character"));
    EXPECT_EQ(run.reader->status().files_followed, 3u);  // second, other, sync
    for (const auto& m : got) EXPECT_FALSE(m.before_start) << m.channel_name << " " << m.text;
}

TEST_P(ReaderModes, AShrunkOrReplacedLogIsReadAnewAndADeletedOneForgotten) {
    struct Case {
        const char* what;
        void (*change)(const fs::path& log, const std::string& fresh);
    };
    const Case cases[] = {
        {"truncated and written again",
         [](const fs::path& log, const std::string& fresh) {
             std::ofstream(log, std::ios::binary | std::ios::trunc) << fresh;
         }},
        {"replaced by a rename",
         [](const fs::path& log, const std::string& fresh) {
             const fs::path next = log.parent_path() / "next.tmp";
             std::ofstream(next, std::ios::binary) << fresh;
             fs::rename(next, log);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const fs::path log = dir / "delve.intel_20261217_110512_1.txt";
        append(log, header("-1", "delve.intel", "One", Clock::now()));
        testing::ReaderRun run(dir);
        run.start(options());
        run.sync();
        append(log, message(Clock::now(), "A", "a long line before the change, longer than what comes after"));
        run.sync();
        c.change(log, header("-1", "delve.intel", "One", Clock::now()) + message(Clock::now(), "A", "fresh"));
        EXPECT_THAT(testing::texts(run.sync()),
                    ElementsAre("a long line before the change, longer than what comes after", "fresh"));
        fs::remove(log);
        run.sync();
        run.until([&](auto&) { return run.reader->status().files_followed == 1; });
        EXPECT_EQ(run.reader->status().files_followed, 1u);
    }
}

TEST_P(ReaderModes, ALogMovedInWhileRunningGivesOnlyItsRecentLines) {
    ScratchDir dir;
    testing::ReaderRun run(dir);
    run.start(options());
    run.sync();
    const auto now = Clock::now();
    const fs::path outside = dir / "elsewhere.tmp";
    append(outside, header("-1", "delve.intel", "One", now - 3h) + message(now - 3h, "A", "old") +
                        message(now - 1min, "A", "a minute ago") + message(now, "A", "now"));
    fs::rename(outside, dir / "delve.intel_20261217_110512_1.txt");
    const auto got = run.sync();
    EXPECT_THAT(testing::texts(got), ElementsAre("a minute ago", "now"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].before_start);  // stamped before the reader started
}

INSTANTIATE_TEST_SUITE_P(Both, ReaderModes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "polling" : "inotify"; });

// A bad file sits beside a good log: the good one is read, the bad one said once.
TEST(ChatLogReader, BadFilesAreSaidOnceAndNeverStopTheOthers) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& path);
        const char* said;
    };
    const Case cases[] = {
        {"not UTF-16", [](const fs::path& p) { append(p, "[ 2026.12.17 11:05:14 ] A > plain ASCII\r\n"); },
         "UTF-16"},
        {"no header",
         [](const fs::path& p) {
             std::string s = "\xFF\xFE";
             while (s.size() < 70000) s += testing::log_line("chatter without a header");
             append(p, s);
         },
         "no header"},
        {"a symlink loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, "cannot open"},
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
        {"no permission",
         [](const fs::path& p) {
             append(p, header("-3", "locked", "One", Clock::now()));
             fs::permissions(p, fs::perms::none);
         },
         "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "no permission" && ::geteuid() == 0) continue;  // root reads anything
        for (bool before_start : {true, false}) {
            SCOPED_TRACE(before_start ? "there at start" : "made while running");
            ScratchDir dir;
            testing::CapturedDiagnostics diagnostics;
            const std::string bad_name = "bad_20261217_110512_1.txt";
            const fs::path good = dir / "good_20261217_110512_1.txt";
            append(good, header("-1", "good", "One", Clock::now()) + message(Clock::now(), "A", "before"));
            if (before_start) c.make(dir / bad_name);
            testing::ReaderRun run(dir);
            run.start();
            run.sync();
            if (!before_start) c.make(dir / bad_name);
            run.sync();
            testing::set_mtime(dir / bad_name, Clock::now());  // touched again: not said again
            append(good, message(Clock::now(), "A", "after"));
            EXPECT_THAT(testing::texts(run.sync()), ElementsAre("before", "after"));
            EXPECT_EQ(diagnostics.count(bad_name), 1u);
            EXPECT_EQ(diagnostics.count(c.said), 1u);
            EXPECT_NE(run.reader->status().last_problem.find(bad_name), std::string::npos);
        }
    }
}

// A line of megabytes is cut at 64 KiB; the lines after it are read as ever, whether the log
// held it at start, held part of it, or it came later.
TEST(ChatLogReader, AHugeLineIsCutAndTheNextArrives) {
    const std::string huge = message(Clock::now(), "A", std::string(3'000'000, 'x'));
    const std::string next = message(Clock::now(), "A", "next");
    struct Case {
        const char* what;
        std::size_t at_start;  // bytes of the huge line and the next written before the start
        std::size_t lines;     // messages expected: the cut one, then "next"
    };
    const Case cases[] = {
        {"there at start", huge.size() + next.size(), 1},  // looking back stops at a line this long
        {"half there at start", huge.size() / 2, 1},
        {"written while running", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const fs::path log = dir / "spam_20261217_110512_1.txt";
        const std::string all = huge + next;
        append(log, header("-1", "spam", "One", Clock::now()) + all.substr(0, c.at_start));
        testing::ReaderRun run(dir);
        run.start();
        run.sync();
        append(log, all.substr(c.at_start));
        const auto got = run.sync();
        ASSERT_EQ(got.size(), c.lines) << run.reader->status().last_problem;
        EXPECT_EQ(got.back().text, "next");
        if (c.lines == 2) {
            EXPECT_EQ(got[0].text.size(), 32u * 1024 - 1 - std::string("[ 2026.12.17 11:05:14 ] A > ").size());
            EXPECT_EQ(got[0].text.find_first_not_of('x'), std::string::npos);
        }
    }
}

// A log cut anywhere at start (inside its header, inside a character of its last line): what
// is whole is read back, the rest when its end arrives.
TEST(ChatLogReader, ALogCutAtStartCompletesLater) {
    const std::string head = header("-1", "delve.intel", "One", Clock::now());
    const std::string whole = message(Clock::now(), "A", "whole");
    const std::string last = message(Clock::now(), "Kel Marrow", GERMAN);
    const std::string all = head + whole + last;
    struct Case {
        const char* what;
        std::size_t cut;
        std::vector<std::string> at_start;
    };
    const Case cases[] = {
        {"inside the header", head.size() / 2, {}},
        {"inside a character", head.size() + whole.size() + last.find(testing::utf16("\xC3\xA4")) + 1, {"whole"}},
        {"between lines", head.size() + whole.size(), {"whole"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const fs::path log = dir / "delve.intel_20261217_110512_1.txt";
        append(log, all.substr(0, c.cut));
        testing::ReaderRun run(dir);
        run.start();
        EXPECT_EQ(testing::texts(run.sync()), c.at_start);
        append(log, all.substr(c.cut));
        const auto got = run.sync();
        EXPECT_THAT(testing::texts(got), ElementsAre("whole", GERMAN));
        ASSERT_FALSE(got.empty());
        EXPECT_FALSE(got.back().before_start);
    }
}

// The folder removed while followed: said, looked at once a second, and read again when back.
TEST(ChatLogReader, AFolderRemovedAndMadeAgainIsFollowedAgain) {
    ScratchDir dir;
    testing::CapturedDiagnostics diagnostics;
    testing::ReaderRun run(dir);
    run.start();
    run.sync();
    fs::remove_all(dir.path());
    run.until([&](auto&) { return !run.reader->status().watching; });
    EXPECT_NE(run.reader->status().last_problem.find("removed"), std::string::npos);
    EXPECT_EQ(diagnostics.count("removed"), 1u);
    fs::create_directory(dir.path());
    append(dir / "delve.intel_20261217_130000_1.txt",
           header("-1", "delve.intel", "One", Clock::now()) + message(Clock::now(), "A", "back"));
    const auto got = run.until([](const std::vector<ChatMessage>& all) {
        return std::any_of(all.begin(), all.end(), [](const ChatMessage& m) { return m.text == "back"; });
    });
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().text, "back");
    run.until([&](auto&) { return run.reader->status().watching; });
    EXPECT_TRUE(run.reader->status().watching);  // the watch is made again
}

// A log of gigabytes (sparse here) is read from its end only.
TEST(ChatLogReader, AGigabyteLogIsNotReadWhole) {
    for (const char* channel : {"delve.intel", "Local"}) {
        SCOPED_TRACE(channel);
        ScratchDir dir;
        const fs::path log = dir / (std::string(channel) + "_20261217_110512_1.txt");
        const auto now = Clock::now();
        append(log, header(channel == std::string("Local") ? "local" : "-1", channel, "One", now - 5h));
        fs::resize_file(log, 3ull << 30);
        append(log, message(now - 1h, "EVE System", "Channel changed to Local : Jita") +
                        message(now - 1min, "A", "recent"));
        testing::ReaderRun run(dir);
        ChatLogReaderOptions options;
        options.keep_old_local = [](const ChatMessage&) { return false; };  // never found: looks back far
        run.start(std::move(options));
        EXPECT_THAT(testing::texts(run.sync()), ElementsAre("recent"));
        append(log, message(Clock::now(), "A", "later"));
        EXPECT_THAT(testing::texts(run.sync()), ElementsAre("recent", "later"));
        EXPECT_LT(run.reader->status().bytes_read, 1u << 20);
    }
}

TEST(ChatLogReader, TheInboxKeepsTheNewestWhenFull) {
    ScratchDir dir;
    std::string lines;
    for (int i = 0; i < 50; ++i) lines += message(Clock::now(), "A", std::to_string(i));
    append(dir / "busy_20261217_110512_1.txt", header("-1", "busy", "One", Clock::now()) + lines);
    testing::ReaderRun run(dir);
    ChatLogReaderOptions options;
    options.max_queued = 5;
    run.start(std::move(options));
    run.until([&](auto&) { return run.reader->status().dropped >= 45; });  // the sync log holds none yet
    EXPECT_THAT(testing::texts(run.until_count(5)), ElementsAre("45", "46", "47", "48", "49"));
    EXPECT_EQ(run.reader->status().dropped, 45u);
}

TEST(ChatLogReader, AMissingFolderIsRefused) {
    ScratchDir dir;
    const auto r = ChatLogReader::start(dir / "nowhere", [] {});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("nowhere"), std::string::npos);
}

}  // namespace
}  // namespace vigilor::chatlogs
