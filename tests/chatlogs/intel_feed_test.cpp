#include "platform/chatlogs/intel_feed.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "chatlogs/reader_harness.hpp"

namespace vigilor::chatlogs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::append;
using testing::Clock;
using testing::message;
using testing::ScratchDir;
using Steady = std::chrono::steady_clock;

const fs::path LOGS = fs::path("EVE") / "logs" / "Chatlogs";

// An intel log in `folder` (made if missing) holding one message written now.
fs::path write_log(const fs::path& folder, const std::string& text) {
    fs::create_directories(folder);
    const fs::path log = folder / "delve.intel_20261217_110512_2112345678.txt";
    append(log, testing::header("-1", "delve.intel", "Mark Ashford", Clock::now()) +
                    message(Clock::now(), "Arden Voss", text));
    return log;
}

// Waits (10 s at most) until `done` holds.
template <class Done>
bool eventually(Done done) {
    const auto deadline = Steady::now() + 10s;
    while (!done() && Steady::now() < deadline) std::this_thread::sleep_for(5ms);
    return done();
}

// A feed over a scratch home, and what it handed out.
class FeedRun {
public:
    explicit FeedRun(const ScratchDir& home)
        : feed([this, held = wake_copies] {
              (void)held;
              ++wakes;
          }, {}, ChatLogsSearch{home.path(), {}, {}, {}}) {}

    // Takes from the feed until a message saying `text` came; whether it did.
    bool until_text(const std::string& text) {
        return eventually([&] {
            for (auto& m : feed.take()) got_.push_back(std::move(m));
            return has(text);
        });
    }
    bool has(const std::string& text) const {
        return std::any_of(got_.begin(), got_.end(), [&](const ChatMessage& m) { return m.text == text; });
    }

    std::atomic<int> wakes{0};  // before the feed: its reader calls wake until it stops
    // Held by each copy of the wake function: the reader's goes only once its thread was joined.
    std::shared_ptr<int> wake_copies = std::make_shared<int>();
    IntelFeed feed;

private:
    std::vector<ChatMessage> got_;
};

TEST(IntelFeed, SwitchedOnItReadsTheFoundFolderAndSwitchedOffItStops) {
    ScratchDir home;
    const fs::path folder = home / "Documents" / LOGS;
    const fs::path log = write_log(folder, "before the switch");
    FeedRun run(home);
    const long copies = run.wake_copies.use_count();
    const auto t0 = Steady::now();

    run.feed.follow(true, "", t0);
    EXPECT_GT(run.wake_copies.use_count(), copies);
    EXPECT_TRUE(run.until_text("before the switch"));
    append(log, message(Clock::now(), "Arden Voss", "while on"));
    EXPECT_TRUE(run.until_text("while on"));
    EXPECT_GT(run.wakes.load(), 0);
    run.feed.follow(true, "", t0 + 16ms);  // the next frame: nothing changed
    const auto on = run.feed.status();
    EXPECT_TRUE(on.on);
    EXPECT_EQ(on.folder, folder);
    EXPECT_TRUE(on.problem.empty()) << on.problem;
    EXPECT_TRUE(on.watching);
    EXPECT_EQ(on.files_followed, 1u);
    ASSERT_TRUE(on.newest_write.has_value());
    EXPECT_EQ(describe_age(Clock::now() - *on.newest_write), "just now");

    run.feed.follow(false, "", t0 + 1s);
    EXPECT_EQ(run.wake_copies.use_count(), copies);  // the reader is gone, its thread joined
    append(log, message(Clock::now(), "Arden Voss", "while off"));
    EXPECT_TRUE(run.feed.take().empty());
    const auto off = run.feed.status();
    EXPECT_FALSE(off.on);
    EXPECT_FALSE(off.folder.has_value());
    EXPECT_TRUE(off.problem.empty()) << off.problem;
    EXPECT_EQ(off.files_followed, 0u);
}

TEST(IntelFeed, AConfiguredFolderOverridesTheSearchAndAChangedOneIsReadInstead) {
    ScratchDir home;
    const fs::path found = home / "Documents" / LOGS;
    write_log(found, "in the found folder");
    const fs::path log_a = write_log(home / "a", "in a");
    const fs::path log_b = write_log(home / "b", "in b");
    FeedRun run(home);
    const auto t0 = Steady::now();

    run.feed.follow(true, (home / "a").string(), t0);
    EXPECT_EQ(run.feed.status().folder, home / "a");
    EXPECT_TRUE(run.until_text("in a"));
    run.feed.follow(true, (home / "b").string(), t0 + 1s);
    EXPECT_EQ(run.feed.status().folder, home / "b");
    EXPECT_TRUE(run.until_text("in b"));
    append(log_a, message(Clock::now(), "Arden Voss", "late in a"));
    append(log_b, message(Clock::now(), "Arden Voss", "later in b"));
    EXPECT_TRUE(run.until_text("later in b"));
    EXPECT_FALSE(run.has("in the found folder"));

    run.feed.follow(true, "", t0 + 2s);  // the setting emptied: the folder found
    EXPECT_EQ(run.feed.status().folder, found);
    EXPECT_TRUE(run.until_text("in the found folder"));
    EXPECT_FALSE(run.has("late in a"));
}

// Looked for again every five seconds, and said once in the diagnostics, not at each look.
TEST(IntelFeed, NoFolderSaysWhyAndOneMadeLaterIsFoundAtTheNextLook) {
    struct Case {
        const char* what;
        bool configured;      // the folder made later is the one set
        fs::path made_later;  // under home
        const char* said;
    };
    const Case cases[] = {
        {"none found", false, fs::path("Documents") / LOGS, "Log chat to file"},
        {"the folder set is missing", true, "mine", "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir home;
        testing::CapturedDiagnostics diagnostics;
        const fs::path folder = home.path() / c.made_later;
        const std::string configured = c.configured ? folder.string() : "";
        FeedRun run(home);
        const auto t0 = Steady::now();

        run.feed.follow(true, configured, t0);
        const auto none = run.feed.status();
        EXPECT_TRUE(none.on);
        EXPECT_FALSE(none.folder.has_value());
        EXPECT_NE(none.problem.find(c.said), std::string::npos) << none.problem;
        EXPECT_NE(none.problem.find(folder.string()), std::string::npos) << none.problem;

        run.feed.follow(true, configured, t0 + IntelFeed::LOOK_AGAIN);
        EXPECT_EQ(diagnostics.count(c.said), 1u);

        write_log(folder, "made later");
        const auto t1 = t0 + IntelFeed::LOOK_AGAIN;
        run.feed.follow(true, configured, t1 + IntelFeed::LOOK_AGAIN - 1s);
        EXPECT_FALSE(run.feed.status().folder.has_value());
        run.feed.follow(true, configured, t1 + IntelFeed::LOOK_AGAIN);
        const auto found = run.feed.status();
        EXPECT_EQ(found.folder, folder);
        EXPECT_TRUE(found.problem.empty()) << found.problem;
        EXPECT_TRUE(run.until_text("made later"));
    }
}

TEST(IntelFeed, AFoundFolderGivesWayToAPrefixWithANewerLogButASetOneStays) {
    for (const bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "set" : "found");
        ScratchDir home;
        const fs::path documents = home / "Documents" / LOGS;
        const fs::path wine = home / ".wine/drive_c/users/mark/Documents" / LOGS;
        testing::set_mtime(write_log(documents, "in documents"), Clock::now() - 1h);
        const fs::path wine_log = write_log(wine, "in wine, before");
        testing::set_mtime(wine_log, Clock::now() - 2h);
        const std::string setting = configured ? documents.string() : "";
        FeedRun run(home);
        const auto t0 = Steady::now();

        run.feed.follow(true, setting, t0);
        EXPECT_EQ(run.feed.status().folder, documents);
        EXPECT_TRUE(run.until_text("in documents"));
        const auto newest = run.feed.status().newest_write;
        ASSERT_TRUE(newest.has_value());
        EXPECT_EQ(describe_age(Clock::now() - *newest), "1 h ago");

        append(wine_log, message(Clock::now(), "Arden Voss", "in wine, now"));  // the game runs there now
        run.feed.follow(true, setting, t0 + IntelFeed::NEWER_PREFIX - 1s);
        EXPECT_EQ(run.feed.status().folder, documents);
        run.feed.follow(true, setting, t0 + IntelFeed::NEWER_PREFIX);
        run.feed.follow(true, setting, t0 + 10 * IntelFeed::NEWER_PREFIX);
        EXPECT_EQ(run.feed.status().folder, configured ? documents : wine);
        if (!configured) {
            EXPECT_TRUE(run.until_text("in wine, now"));
        }
    }
}

TEST(IntelFeed, AgesAreSaidInOneUnitRoundedDown) {
    struct Case {
        std::chrono::system_clock::duration age;
        const char* said;
    };
    const Case cases[] = {
        {-5s, "just now"},         {0s, "just now"},         {59s, "just now"},
        {60s, "1 min ago"},        {59min + 59s, "59 min ago"}, {1h, "1 h ago"},
        {23h + 59min, "23 h ago"}, {24h, "1 day ago"},       {47h + 59min, "1 day ago"},
        {48h, "2 days ago"},       {400 * 24h, "400 days ago"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_age(c.age), c.said) << c.age.count();
}

}  // namespace
}  // namespace vigilor::chatlogs
