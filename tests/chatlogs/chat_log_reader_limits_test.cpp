// The reader's limits: bad files, long lines, big logs, cut logs, a folder that goes away,
// the bounds of what it holds, and its stop in the middle of a long look back.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <atomic>
#include <future>

#include "chatlogs/reader_harness.hpp"
#include "platform/chatlogs/backward_lines.hpp"
#include "platform/chatlogs/chat_log_reader.hpp"

namespace vigilor::chatlogs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::append;
using testing::header;
using testing::message;
using testing::ScratchDir;
using ::testing::ElementsAre;
using testing::GERMAN;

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
             append(p, header("-3", "bad.intel", "One", Clock::now()));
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
            const std::string bad_name = "bad.intel_20261217_110512_1.txt";
            const fs::path good = dir / "good.intel_20261217_110512_1.txt";
            append(good, header("-1", "good.intel", "One", Clock::now()) + message(Clock::now(), "A", "before"));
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
        const fs::path log = dir / "spam.intel_20261217_110512_1.txt";
        const std::string all = huge + next;
        append(log, header("-1", "spam.intel", "One", Clock::now()) + all.substr(0, c.at_start));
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
    append(dir / "busy.intel_20261217_110512_1.txt", header("-1", "busy.intel", "One", Clock::now()) + lines);
    testing::ReaderRun run(dir);
    ChatLogReaderOptions options;
    ChatMessage newest;  // each of the last five costs as much
    newest.channel_name = "busy.intel";
    newest.listener = "One";
    newest.author = "A";
    newest.text = "49";
    options.max_queued_bytes = 5 * message_bytes(newest);
    run.start(std::move(options));
    run.until([&](auto&) { return run.reader->status().dropped >= 45; });  // the sync log holds none yet
    EXPECT_THAT(testing::texts(run.until_count(5)), ElementsAre("45", "46", "47", "48", "49"));
    EXPECT_EQ(run.reader->status().dropped, 45u);
}

// What a log gives back at start is bounded in bytes: the newest recent messages that fit, the
// older ones counted as dropped; a Local log's location line is still found behind them.
TEST(ChatLogReader, TheLookBackAtStartKeepsTheNewestThatFit) {
    ScratchDir dir;
    const auto now = Clock::now();
    std::string intel_lines, local_lines = message(now - 5min, "EVE System", "Channel changed to Local : Jita");
    for (int i = 0; i < 100; ++i) {
        intel_lines += message(now - 2min, "A", "line " + std::to_string(i));
        local_lines += message(now - 2min, "B", "line " + std::to_string(i));
    }
    append(dir / "delve.intel_20261217_110512_1.txt", header("-1", "delve.intel", "One", now - 1h) + intel_lines);
    append(dir / "Local_20261217_110512_1.txt", header("local", "Local", "One", now - 1h) + local_lines);
    ChatMessage costliest;  // of the ten newest, in either log
    costliest.channel_name = "delve.intel";
    costliest.listener = "One";
    costliest.author = "A";
    costliest.text = "line 99";
    ASSERT_GT(message_bytes(costliest), 60u);  // an eleventh Local line never fits in what is left
    testing::ReaderRun run(dir);
    ChatLogReaderOptions options;
    options.limits.catch_up_bytes = 10 * message_bytes(costliest);
    options.keep_old_local = [](const ChatMessage& m) { return m.author == "EVE System"; };
    run.start(std::move(options));
    std::vector<std::string> intel, local;
    for (const auto& m : run.sync()) (m.local ? local : intel).push_back(m.text);
    std::vector<std::string> newest;
    for (int i = 90; i < 100; ++i) newest.push_back("line " + std::to_string(i));
    EXPECT_EQ(intel, newest);
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(local.front(), "Channel changed to Local : Jita");
    EXPECT_EQ(std::vector<std::string>(local.begin() + 1, local.end()), newest);
    EXPECT_EQ(run.reader->status().dropped, 180u);
}

// A big Local log (32 MiB here) whose lines are all old and none wanted: the look back.
class LongLookBack : public ::testing::Test {
protected:
    void SetUp() override {
        const auto now = Clock::now();
        line_ = message(now - 2h, "Someone", "old chatter that tells nothing of where anyone is");
        std::string block;
        while (block.size() < (1u << 20)) block += line_;
        append(log_, header("local", "Local", "One", now - 3h));
        std::ofstream out(log_, std::ios::binary | std::ios::app);
        for (int i = 0; i < 32; ++i) out << block;
        lines_ = 32 * (block.size() / line_.size());
    }
    ScratchDir dir_;
    const fs::path log_ = dir_ / "Local_20261217_110512_1.txt";
    std::string line_;
    std::size_t lines_ = 0;
};

// Asked between chunks: once the stop is seen, no line of a further chunk is looked at.
TEST_F(LongLookBack, ItEndsWithinTheChunkWhereTheStopIsSeen) {
    FollowedLog log(log_, *parse_log_file_name(log_.filename().string()), ReadLimits{});
    std::size_t asked = 0;
    const CatchUp look{Clock::now(), Clock::now() - 10min, [&](const ChatMessage&) { return ++asked, false; },
                       [&] { return asked >= 1000; }};
    EXPECT_FALSE(log.catch_up(look, [](ChatMessage&&) {}).has_value());
    EXPECT_GE(asked, 1000u);
    EXPECT_LE(asked, 1000 + BackwardLines::CHUNK / line_.size() + 2);
    EXPECT_LT(log.bytes_read(), 2 * 1024u * 1024u);
}

// The reader ended while it looks back: its thread leaves the look unfinished.
TEST_F(LongLookBack, AReaderEndedInTheMiddleOfItStopsThere) {
    std::atomic<std::size_t> asked{0};
    std::promise<void> under_way;
    ChatLogReaderOptions options;
    options.keep_old_local = [&](const ChatMessage&) {
        if (++asked == 1000) under_way.set_value();
        return false;
    };
    auto reader = ChatLogReader::start(dir_.path(), [] {}, std::move(options));
    ASSERT_TRUE(reader.ok()) << reader.error();
    ASSERT_EQ(under_way.get_future().wait_for(60s), std::future_status::ready);
    reader.value().reset();
    EXPECT_LT(asked.load(), lines_ / 4) << "of " << lines_;
}

}  // namespace
}  // namespace vigilor::chatlogs
