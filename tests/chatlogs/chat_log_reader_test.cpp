/*
 * Runs the chat log reader over real files in a scratch folder and checks which messages come out,
 * with which flags. The usual path is to append log text, start a ReaderRun and call sync(), which
 * gives the messages gathered since the start of the run, not just the new ones. sync() has a
 * followed log of its own, so the counts of followed files are one higher than the logs a test
 * leaves in play. The ReaderModes tests run once with inotify and once with polling, and the
 * FollowedLog test calls read_more() itself, without a reader thread.
 */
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
using testing::GERMAN;

TEST(ChatLogReader, StartReadsBackOnlyTheLastTenMinutesOfTheNewestLogs) {
    ScratchDir dir;
    testing::CapturedDiagnostics diagnostics;
    const auto now = Clock::now();
    const fs::path intel = dir / "delve.intel_20261217_110512_2112345678.txt";
    // The lines lie on both sides of the ten-minute limit: 11 min is dropped and 9 min is kept.
    // Their age comes from the stamp in each line, so the fixed date in the file name does not
    // matter here.
    append(intel, header("-55512", "delve.intel", "Mark Ashford", now - 2h) + message(now - 2h, "A", "2 h") +
                      message(now - 30min, "A", "30 min") + message(now - 11min, "A", "11 min") +
                      message(now - 9min, "B b", "9 min") + message(now - 1min, "C", "1 min"));
    // An earlier log of the same channel and character, written to recently: not the newest.
    append(dir / "delve.intel_20261216_110512_2112345678.txt",
           header("-55512", "delve.intel", "Mark Ashford", now - 1h) + message(now - 1min, "A", "earlier log"));
    // A log with only old lines, and one not written for two days.
    append(dir / "quiet.intel_20261217_090000_2112345678.txt",
           header("-1", "quiet.intel", "Mark Ashford", now - 3h) + message(now - 3h, "A", "old line"));
    const fs::path stale = dir / "stale.intel_20261215_090000_2112345678.txt";
    append(stale, header("-2", "stale.intel", "Mark Ashford", now - 50h) + message(now - 1min, "A", "stale log"));
    // This has to come after the append, which sets the write time to the present. The line inside
    // is only a minute old, so the file's write time is all that can keep this log out.
    testing::set_mtime(stale, now - 48h);

    testing::ReaderRun run(dir);
    run.start();
    const auto got = run.sync();
    EXPECT_THAT(testing::texts(got), ElementsAre("9 min", "1 min"));
    // The checks below index into `got`, so a wrong count has to end the test here.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].channel_name, "delve.intel");
    EXPECT_EQ(got[0].listener, "Mark Ashford");
    EXPECT_EQ(got[0].character_id, 2112345678u);
    // The expected start is the 20261217_110512 of the file name. The header was stamped now - 2h,
    // so a start taken from there would not match.
    EXPECT_EQ(got[0].log_started, *parse_log_time("2026.12.17 11:05:12"));
    EXPECT_EQ(got[0].author, "B b");
    // Both sides are cut to whole seconds because the stamp in a log line has no fraction, while
    // `now` does.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(got[0].time),
              std::chrono::floor<std::chrono::seconds>(now - 9min));
    EXPECT_TRUE(got[0].before_start);
    EXPECT_FALSE(got[0].local);
    // The wake may come a little after the messages, so the return of sync() alone does not show
    // that it was called.
    run.until([&](auto&) { return run.wakes.load() > 0; });  // called once the messages are in
    EXPECT_GT(run.wakes.load(), 0);

    const auto status = run.reader->status();
    EXPECT_EQ(status.folder, dir.path());
    // Four logs were written. The earlier delve.intel log and the stale one are not followed,
    // which leaves two and the one sync() uses.
    EXPECT_EQ(status.files_followed, 3u);  // delve.intel, quiet.intel, sync
    EXPECT_TRUE(status.watching);
    ASSERT_TRUE(status.newest_write.has_value());
    EXPECT_LT(std::chrono::abs(*status.newest_write - Clock::now()), 30s);
    EXPECT_TRUE(status.last_problem.empty()) << status.last_problem;
    EXPECT_EQ(diagnostics.count("chat logs"), 0u);
}

TEST(ChatLogReader, LocalLogGivesTheNewestOldLineTheCallerWants) {
    ScratchDir dir;
    const auto now = Clock::now();
    // Three of these lines are older than ten minutes and one is recent. Only the two from "EVE
    // System" are of the kind the callback below accepts.
    const std::string old_lines = message(now - 5h, "EVE System", "Channel changed to Local : 1DQ1-A*") +
                                  message(now - 3h, "EVE System", "Channel changed to Local : 8QT-H4*") +
                                  message(now - 2h, "Someone", "o7") + message(now - 1min, "Someone", "recent");
    append(dir / "Local_20261217_110512_2112345678.txt", header("local", "Local", "Mark Ashford", now - 5h) + old_lines);
    // A German client's Local.
    append(dir / "Lokal_20261217_110512_2112345679.txt",
           header("local", "Lokal", "Kel Marrow", now - 5h) + message(now - 4h, "EVE-System", GERMAN) +
               message(now - 3h, "Jemand", "Gr\xC3\xBC\xC3\x9F" "e"));
    // The same lines in a channel that is not Local: nothing old.
    append(dir / "delve.intel_20261217_110512_2112345678.txt",
           header("-7", "delve.intel", "Mark Ashford", now - 5h) + old_lines);

    std::vector<std::string> asked;  // only ever touched on the reader's thread, read after it stops
    testing::ReaderRun run(dir);
    ChatLogReaderOptions options;
    // In the Local log the reader offers "o7" first, which is refused, then the move to 8QT-H4*,
    // which is accepted. The older move to 1DQ1-A* is then never offered.
    options.keep_old_local = [&asked](const ChatMessage& m) {
        asked.push_back(m.text);
        // Testing only the first three letters accepts both "EVE System" and the German client's
        // "EVE-System".
        return m.author.rfind("EVE", 0) == 0;
    };
    run.start(std::move(options));
    const auto got = run.sync();
    // The callback writes to `asked` on the reader's thread without a lock, so the reader has to
    // be gone before the vector is sorted and compared below.
    run.reader.reset();

    std::vector<std::string> local, german, intel;
    for (const auto& m : got) {
        // Even "recent" counts as before the start, because its stamp is a minute older than the
        // reader.
        EXPECT_TRUE(m.before_start);
        (m.channel_name == "Local" ? local : m.channel_name == "Lokal" ? german : intel).push_back(m.text);
        // "Lokal" has to count as local too: the two headers share the id "local" although the
        // channel names differ with the client's language.
        EXPECT_EQ(m.local, m.channel_name != "delve.intel");
    }
    EXPECT_THAT(local, ElementsAre("Channel changed to Local : 8QT-H4*", "recent"));
    EXPECT_THAT(german, ElementsAre(GERMAN));
    EXPECT_THAT(intel, ElementsAre("recent"));
    // Asked from the newest old line back, and no further than the first it wants.
    std::sort(asked.begin(), asked.end());
    // Two refusals and two acceptances make four questions, sorted because the order between the
    // two Local logs is not part of the check. "recent" is missing since new lines are not asked
    // about, and nothing from delve.intel appears.
    EXPECT_THAT(asked, ElementsAre("Channel changed to Local : 8QT-H4*", GERMAN, "Gr\xC3\xBC\xC3\x9F" "e", "o7"));
}

// The behaviours that must hold with inotify and with the once-a-second fallback alike.
class ReaderModes : public ::testing::TestWithParam<bool> {
protected:
    // Only the choice of polling depends on the parameter; the other options keep their defaults,
    // so both modes are held to the same results.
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
    // A UTF-16 unit takes two bytes, so one past its offset leaves the first piece ending in half
    // a character.
    const std::size_t cut = line.find(testing::utf16("\xC3\xA4")) + 1;  // inside the 'ä'
    append(log, line.substr(0, cut));
    EXPECT_TRUE(run.sync().empty());
    // Ten bytes from there are the other half of the 'ä', four whole units and half of the next
    // one. The line is split inside a character again and still has no end, so nothing may be
    // handed out.
    append(log, line.substr(cut, 10));
    EXPECT_TRUE(run.sync().empty());
    // This one write ends the first line and brings a whole second one, and both have to come out
    // of it.
    append(log, line.substr(cut + 10) + message(Clock::now(), "Arden Voss", "1DQ  Kel Marrow"));
    const auto got = run.sync();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, GERMAN);
    EXPECT_EQ(got[0].author, "Kel Marrow");
    EXPECT_FALSE(got[0].before_start);
    // The two spaces inside the text must survive, so the reader may not squeeze or trim between
    // words.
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
    // The first log's line has to be read before the second log exists; otherwise the takeover
    // could come first and the line might be missed.
    run.sync();
    append(second, header("-1", "delve.intel", "One", Clock::now()) + message(Clock::now(), "A", "second log"));
    append(other, header("-1", "delve.intel", "Two", Clock::now()) + message(Clock::now(), "A", "other character"));
    run.sync();
    // By now the second log has taken over, so this line must not turn up in the result below.
    append(first, message(Clock::now(), "A", "late line in the first log"));
    const auto got = run.sync();
    // No order is asked for, since the second log and the other character's log are separate files
    // that may be read in either order.
    EXPECT_THAT(testing::texts(got), ::testing::UnorderedElementsAre("first log", "second log", "other character"));
    EXPECT_EQ(run.reader->status().files_followed, 3u);  // second, other, sync
    for (const auto& m : got) EXPECT_FALSE(m.before_start) << m.channel_name << " " << m.text;
}

TEST_P(ReaderModes, AShrunkOrReplacedLogIsReadAnewAndADeletedOneForgotten) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so a plain function pointer can hold them. `fresh` is the
        // whole content of the new log, header included.
        void (*change)(const fs::path& log, const std::string& fresh);
    };
    const Case cases[] = {
        {"truncated and written again",
         [](const fs::path& log, const std::string& fresh) {
             // The stream is a temporary, so it is flushed and closed at the end of this
             // statement, before the test goes on to sync().
             std::ofstream(log, std::ios::binary | std::ios::trunc) << fresh;
         }},
        {"replaced by a rename",
         [](const fs::path& log, const std::string& fresh) {
             // The new file is made in the log's own folder, so the rename stays within one file
             // system and puts a different file under the old name in one step.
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
        // The length matters: the fresh log has to end up shorter than what was already read, so
        // that its size alone shows that it is not a continuation.
        append(log, message(Clock::now(), "A", "a long line before the change, longer than what comes after"));
        run.sync();
        c.change(log, header("-1", "delve.intel", "One", Clock::now()) + message(Clock::now(), "A", "fresh"));
        EXPECT_THAT(testing::texts(run.sync()),
                    ElementsAre("a long line before the change, longer than what comes after", "fresh"));
        fs::remove(log);
        run.sync();
        // The removal may be noticed only after sync() returns, so this waits until just the log
        // of sync() is left. The check below then reports the actual count if the wait ran out.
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
    // Written under a name that is not a log's and then renamed, so the reader meets a finished
    // file through a move, without seeing it created and appended to as a log.
    const fs::path outside = dir / "elsewhere.tmp";
    append(outside, header("-1", "delve.intel", "One", now - 3h) + message(now - 3h, "A", "old") +
                        message(now - 1min, "A", "a minute ago") + message(now, "A", "now"));
    fs::rename(outside, dir / "delve.intel_20261217_110512_1.txt");
    const auto got = run.sync();
    EXPECT_THAT(testing::texts(got), ElementsAre("a minute ago", "now"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].before_start);  // stamped before the reader started
}

// The last argument names each variant, so a failure reads "inotify" or "polling" and not a bare
// index.
INSTANTIATE_TEST_SUITE_P(Both, ReaderModes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "polling" : "inotify"; });

// A log cut short (or replaced) is read anew from its start: the start of a line the old one
// left unended is dropped, and each byte read is counted once.
TEST(FollowedLog, ALogCutShortIsReadAnewAndItsBytesCountedOnce) {
    ScratchDir dir;
    const fs::path path = dir / "delve.intel_20261217_110512_1.txt";
    const auto now = Clock::now();
    const std::string before = header("-1", "delve.intel", "One", now) + message(now, "A", "one") +
                               message(now, "A", "two") + message(now, "A", "three, never ended").substr(0, 40);
    // The content ends 40 bytes into the third message, so that line has no end and must be held
    // back.
    append(path, before);
    FollowedLog log(path, *parse_log_file_name(path.filename().string()), ReadLimits{});
    std::vector<std::string> got;
    const Emit emit = [&](ChatMessage&& m) { got.push_back(m.text); };
    EXPECT_FALSE(log.read_more(emit).has_value());
    // The 40 bytes of the unended line count as read too, although no message came of them.
    EXPECT_EQ(log.bytes_read(), before.size());
    const std::string after = header("-1", "delve.intel", "One", now) + message(now, "A", "anew");
    // Guards the test's own data: if the new content were not shorter, the size would not show
    // that the log was cut.
    ASSERT_LT(after.size(), before.size());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << after;
    EXPECT_FALSE(log.read_more(emit).has_value());
    EXPECT_FALSE(log.read_more(emit).has_value());  // nothing more: nothing read again
    EXPECT_THAT(got, ElementsAre("one", "two", "anew"));
    // The first read adds all of `before`, the second starts again at zero and adds all of
    // `after`, and the third adds nothing. Going on from the old position, or reading twice, would
    // give another sum.
    EXPECT_EQ(log.bytes_read(), before.size() + after.size());
}

TEST(ChatLogReader, AMissingFolderIsRefused) {
    ScratchDir dir;
    const auto r = ChatLogReader::start(dir / "nowhere", [] {});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("nowhere"), std::string::npos);
}

}  // namespace
}  // namespace vigilor::chatlogs
