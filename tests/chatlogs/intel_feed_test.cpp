/*
 * Drives the intel feed over real log files and checks which folders it reads, what it hands out
 * and what its status says. run.follow() posts the settings and waits until the feed has acted on
 * them, and until_text() keeps taking messages until the wanted one arrives. The steady time is
 * passed in by each test, rising from t0, so the feed's intervals go by without sleeping. Message
 * stamps and file times use the system clock, and those of the prefixes are set around the last
 * downtime.
 */
#include "platform/chatlogs/intel_feed.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "chatlogs/feed_harness.hpp"
#include "core/intel/intel_watch.hpp"

namespace vigilor::chatlogs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::append;
using testing::Clock;
using testing::message;
using testing::ScratchDir;
using testing::ANY_INTEL;
using testing::eventually;
using testing::FeedRun;
using testing::folders_of;
using testing::LOGS;
using testing::Steady;
using testing::write_log;

TEST(IntelFeed, SwitchedOnItReadsTheFoundFolderAndSwitchedOffItStops) {
    ScratchDir home;
    const fs::path folder = home / "Documents" / LOGS;
    const fs::path log = write_log(folder, "before the switch");
    FeedRun run(home);
    // The count before a reader exists. Each reader holds a copy of the wake function and with it
    // this pointer, so the count rises while readers live and falls back to this value once they
    // are gone.
    const long copies = run.wake_copies.use_count();
    const auto t0 = Steady::now();

    run.follow(true, "", t0);
    EXPECT_GT(run.wake_copies.use_count(), copies);
    EXPECT_TRUE(run.until_text("before the switch"));
    append(log, message(Clock::now(), "Arden Voss", "while on"));
    EXPECT_TRUE(run.until_text("while on"));
    EXPECT_GT(run.wakes.load(), 0);
    // Posting the same settings again must leave the reading as it is: the status below still
    // shows the one folder and no problem.
    run.follow(true, "", t0 + 16ms);  // the next frame: nothing changed
    const auto on = run.feed.status();
    EXPECT_TRUE(on.on);
    EXPECT_EQ(folders_of(on), std::vector<fs::path>{folder});
    EXPECT_TRUE(on.problem.empty()) << on.problem;
    ASSERT_TRUE(on.newest_write.has_value());
    EXPECT_EQ(describe_age(Clock::now() - *on.newest_write), "just now");

    // Calls the feed directly because run.follow() would wait for it to settle, and the next
    // checks have to hold before the worker has done anything.
    run.feed.follow(false, "", ANY_INTEL, t0 + 1s);
    append(log, message(Clock::now(), "Arden Voss", "while off"));
    EXPECT_TRUE(run.feed.take().empty());  // at once, whatever the worker is doing
    EXPECT_FALSE(run.feed.status().on);
    EXPECT_TRUE(eventually([&] { return run.wake_copies.use_count() == copies; }));  // the readers are gone
    // The folder list is checked only after this wait, since `on` changes at once but the rest
    // follows when the worker has acted.
    EXPECT_TRUE(eventually([&] { return run.feed.settled(); }));
    const auto off = run.feed.status();
    EXPECT_FALSE(off.on);
    EXPECT_TRUE(off.folders.empty());
    EXPECT_TRUE(off.problem.empty()) << off.problem;
}

TEST(IntelFeed, AConfiguredFolderIsTheOnlyOneReadAndAChangedOneIsReadInstead) {
    ScratchDir home;
    const fs::path found = home / "Documents" / LOGS;
    write_log(found, "in the found folder");
    const fs::path log_a = write_log(home / "a", "in a");
    const fs::path log_b = write_log(home / "b", "in b");
    FeedRun run(home);
    const auto t0 = Steady::now();

    // The found folder has a fresh log too, so reading only "a" shows that the setting wins over
    // the search.
    run.follow(true, (home / "a").string(), t0);
    EXPECT_EQ(folders_of(run.feed.status()), std::vector<fs::path>{home / "a"});
    EXPECT_TRUE(run.until_text("in a"));
    // Only one second has passed, less than LOOK_AGAIN: a changed setting is acted on at once and
    // does not wait for the next look.
    run.follow(true, (home / "b").string(), t0 + 1s);
    EXPECT_EQ(folders_of(run.feed.status()), std::vector<fs::path>{home / "b"});
    EXPECT_TRUE(run.until_text("in b"));
    // Written after the feed moved on to "b". The check that it never came stands at the end,
    // after further messages have been waited for.
    append(log_a, message(Clock::now(), "Arden Voss", "late in a"));
    append(log_b, message(Clock::now(), "Arden Voss", "later in b"));
    EXPECT_TRUE(run.until_text("later in b"));
    // has() searches all messages taken since the run began, so this covers the time in "a" as
    // well as in "b".
    EXPECT_FALSE(run.has("in the found folder"));

    run.follow(true, "", t0 + 2s);  // the setting emptied: the folder found
    EXPECT_EQ(folders_of(run.feed.status()), std::vector<fs::path>{found});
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
        // When configured, the setting names the very folder that is made later, so the same steps
        // serve both cases.
        const std::string configured = c.configured ? folder.string() : "";
        FeedRun run(home);
        const auto t0 = Steady::now();

        run.follow(true, configured, t0);
        const auto none = run.feed.status();
        EXPECT_TRUE(none.on);
        EXPECT_TRUE(none.folders.empty());
        EXPECT_NE(none.problem.find(c.said), std::string::npos) << none.problem;
        // The reason has to name the folder in both cases: as one of the places searched, or as
        // the one that was set.
        EXPECT_NE(none.problem.find(folder.string()), std::string::npos) << none.problem;

        // This look fails as the first one did, but the reason must not be written to the
        // diagnostics a second time.
        run.follow(true, configured, t0 + IntelFeed::LOOK_AGAIN);
        EXPECT_EQ(diagnostics.count(c.said), 1u);

        write_log(folder, "made later");
        // The interval counts from the latest look, not from the first. With five seconds between
        // looks, the last was at t0 + 5s, so nothing may change at t0 + 9s and the folder is found
        // at t0 + 10s.
        const auto t1 = t0 + IntelFeed::LOOK_AGAIN;
        run.follow(true, configured, t1 + IntelFeed::LOOK_AGAIN - 1s);
        EXPECT_TRUE(run.feed.status().folders.empty());
        run.follow(true, configured, t1 + IntelFeed::LOOK_AGAIN);
        const auto found = run.feed.status();
        EXPECT_EQ(folders_of(found), std::vector<fs::path>{folder});
        EXPECT_TRUE(found.problem.empty()) << found.problem;
        EXPECT_TRUE(run.until_text("made later"));
        EXPECT_EQ(diagnostics.count("reading " + folder.string()), 1u);
    }
}

// Two game clients in two prefixes since the downtime: both are read, their messages merged.
TEST(IntelFeed, EveryPrefixWrittenSinceTheDowntimeIsReadAtOnce) {
    ScratchDir home;
    const fs::path documents = home / "Documents" / LOGS;
    const fs::path wine = home / ".wine/drive_c/users/mark/Documents" / LOGS;
    const fs::path old = home / "Games/eve-online/drive_c/users/mark/Documents" / LOGS;
    const fs::path documents_log = write_log(documents, "in documents");
    const fs::path wine_log = write_log(wine, "in wine");
    // Only the write time keeps this prefix out. Its message is stamped now, and the run's options
    // let readers follow logs up to 72 hours old, so a reader on this folder would hand it out.
    testing::set_mtime(write_log(old, "in an old prefix"), last_downtime(Clock::now()) - 1h);
    FeedRun run(home);
    const auto t0 = Steady::now();

    run.follow(true, "", t0);
    // Given in the order in which the places are searched, so Documents comes before the Wine
    // prefix.
    EXPECT_EQ(folders_of(run.feed.status()), (std::vector<fs::path>{documents, wine}));
    EXPECT_TRUE(run.until_text("in documents"));
    EXPECT_TRUE(run.until_text("in wine"));
    append(documents_log, message(Clock::now(), "Arden Voss", "later in documents"));
    append(wine_log, message(Clock::now(), "Arden Voss", "later in wine"));
    EXPECT_TRUE(run.until_text("later in documents"));
    EXPECT_TRUE(run.until_text("later in wine"));
    // Checked last, after four messages from the other folders have been waited for.
    EXPECT_FALSE(run.has("in an old prefix"));
}

// No prefix written since the downtime: the newest is read until another is written to.
TEST(IntelFeed, AFoundFolderGivesWayToAPrefixWrittenSinceTheDowntimeButASetOneStays) {
    for (const bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "set" : "found");
        ScratchDir home;
        const auto downtime = last_downtime(Clock::now());
        const fs::path documents = home / "Documents" / LOGS;
        const fs::path wine = home / ".wine/drive_c/users/mark/Documents" / LOGS;
        // Both logs end before the downtime, this one an hour and the other two hours, so neither
        // prefix counts as in use and the newer is read.
        testing::set_mtime(write_log(documents, "in documents"), downtime - 1h);
        const fs::path wine_log = write_log(wine, "in wine, before");
        testing::set_mtime(wine_log, downtime - 2h);
        const std::string setting = configured ? documents.string() : "";
        FeedRun run(home);
        const auto t0 = Steady::now();

        run.follow(true, setting, t0);
        EXPECT_EQ(folders_of(run.feed.status()), std::vector<fs::path>{documents});
        EXPECT_TRUE(run.until_text("in documents"));
        const auto newest = run.feed.status().newest_write;
        ASSERT_TRUE(newest.has_value());
        // The newest write is the file's own time. The message in it is stamped now, so a time
        // taken from the messages would not match.
        EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(*newest), downtime - 1h);

        // The append also moves the file's write time to the present, past the downtime, and that
        // is what makes this prefix count as in use.
        append(wine_log, message(Clock::now(), "Arden Voss", "in wine, now"));  // the game runs there now
        // One second short of the interval, so the feed must still be reading Documents although
        // the other prefix is already in use.
        run.follow(true, setting, t0 + IntelFeed::NEWER_PREFIX - 1s);
        EXPECT_EQ(folders_of(run.feed.status()), std::vector<fs::path>{documents});
        run.follow(true, setting, t0 + IntelFeed::NEWER_PREFIX);
        // A second look much later shows that the outcome lasts: a found folder has given way, and
        // a set one stays however much time passes.
        run.follow(true, setting, t0 + 10 * IntelFeed::NEWER_PREFIX);
        EXPECT_EQ(folders_of(run.feed.status()), std::vector<fs::path>{configured ? documents : wine});
        if (!configured) {
            EXPECT_TRUE(run.until_text("in wine, now"));
        }
    }
}

TEST(IntelFeed, AChangeOfTheIntelChannelsReachesTheReaders) {
    ScratchDir home;
    const fs::path folder = home / "Documents" / LOGS;
    write_log(folder, "in delve.intel");
    // The name does not hold "intel", so the default channel choice leaves this log unread until
    // it is named in the settings.
    const fs::path fleet = write_log(folder, "in the fleet", "Standing Fleet");
    FeedRun run(home);
    const auto t0 = Steady::now();
    run.follow(true, "", t0);
    EXPECT_TRUE(run.until_text("in delve.intel"));
    run.follow(true, "", t0 + 1s, {"Standing Fleet"});
    // This line was written before the change, so a newly chosen channel gives its recent lines
    // too, not just those that follow.
    EXPECT_TRUE(run.until_text("in the fleet"));
    append(fleet, message(Clock::now(), "Arden Voss", "more in the fleet"));
    EXPECT_TRUE(run.until_text("more in the fleet"));
}

// The rows sit on both sides of each change of unit: 59 s is still "just now" and 60 s is "1 min
// ago", while 47 h 59 min stays at "1 day ago". A negative age, from a write time ahead of the
// clock, also gives "just now", and days are the largest unit.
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
    // The count of ticks is printed on failure to tell which row it was.
    for (const auto& c : cases) EXPECT_EQ(describe_age(c.age), c.said) << c.age.count();
}

}  // namespace
}  // namespace vigilor::chatlogs
