// The clipboard watcher against a real X server (run under Xvfb by run.sh): texts set by
// another client (xclip), repeats, owners that never answer, offer no text or answer late, a transfer in
// chunks (INCR), a text over the cap, and the switch turned off.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "child.hpp"
#include "platform/desktop/clipboard_feed.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using Clock = std::chrono::steady_clock;

// xclip serving `text` until another client takes the clipboard.
class Copy {
public:
    explicit Copy(const std::string& text) : path_(file_for(text)), xclip_({"xclip", "-selection", "clipboard", "-quiet", "-i", path_}) {}
    ~Copy() { std::remove(path_.c_str()); }

private:
    static std::string file_for(const std::string& text) {
        static int n = 0;
        const std::string path = ::testing::TempDir() + "clip-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string path_;
    Child xclip_;
};

// The feed with a wake-up the test can wait on, as the frame loop does.
class Watched : public ::testing::Test {
protected:
    Watched() : feed_([this] { woken(); }, options()) {}

    static ClipboardWatchOptions options() {
        ClipboardWatchOptions o;
        o.owner_timeout = 2000ms;
        return o;
    }

    void woken() {
        std::lock_guard lock(mutex_);
        ++wakes_;
        cv_.notify_all();
    }
    // The texts taken within `limit` (at least one wake, then the frame's take), from the
    // test's feed or from another one made with `wake`.
    std::vector<std::string> take_within(std::chrono::milliseconds limit) { return take_within(limit, feed_); }
    std::vector<std::string> take_within(std::chrono::milliseconds limit, ClipboardFeed& feed) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, limit, [this] { return wakes_ > 0; });
        wakes_ = 0;
        lock.unlock();
        return feed.take();
    }
    std::function<void()> wake() {
        return [this] { woken(); };
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    int wakes_ = 0;
    ClipboardFeed feed_;
};

using Texts = std::vector<std::string>;

std::size_t open_descriptors() {
    std::size_t n = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++n;
        ::closedir(dir);
    }
    return n;
}

TEST_F(Watched, TextsFromAnotherClientAndRepeats) {
    ASSERT_FALSE(feed_.unavailable()) << *feed_.unavailable();
    feed_.follow(true);
    ASSERT_TRUE(feed_.watching());
    const std::string local = "Alpha One\nBravo Two\nCharlie D'Three\n";
    {
        Copy copy(local);
        EXPECT_EQ(take_within(3s), Texts{local});
    }
    {
        Copy again(local);  // a new owner with the same text, as Wine makes on every copy
        EXPECT_EQ(take_within(1500ms), Texts{});
    }
    {
        Copy other("Delta Four\n\u00c9mile \u00d8\n");  // UTF-8 as given
        EXPECT_EQ(take_within(3s), Texts{"Delta Four\n\u00c9mile \u00d8\n"});
    }
    Copy back(local);  // the same as two copies ago: taken
    EXPECT_EQ(take_within(3s), Texts{local});
}

TEST_F(Watched, OwnersThatNeverAnswerOrOfferNoText) {
    feed_.follow(true);
    for (const char* mode : {"silent", "refuse"}) {
        SCOPED_TRACE(mode);
        Child owner({CLIP_OWNER, mode}, true);
        ASSERT_EQ(owner.first_line(), "owned");
        EXPECT_EQ(take_within(500ms), Texts{});
        // The next copy is taken at once, whatever the owner before it did.
        const std::string text = std::string("Echo ") + (mode[0] == 's' ? "Five" : "Six");
        const auto start = Clock::now();
        Copy copy(text);
        EXPECT_EQ(take_within(3s), Texts{text});
        EXPECT_LT(Clock::now() - start, 1500ms);
    }
}

// An owner given up leaves the watcher ready: its answer, when it comes at last, is dropped,
// and the next copy is taken. The watcher here waits 200 ms; the owner answers after 700 ms.
TEST_F(Watched, AnOwnerGivenUpLeavesTheWatcherReady) {
    ClipboardWatchOptions options;
    options.owner_timeout = 200ms;
    ClipboardFeed quick(wake(), options);
    quick.follow(true);
    {
        Child slow({CLIP_OWNER, "now", "Mike Late", "700"}, true);
        ASSERT_EQ(slow.first_line(), "owned");
        EXPECT_EQ(take_within(1200ms, quick), Texts{});  // its answer came to a request given up
    }
    Copy copy("Foxtrot Seven");
    EXPECT_EQ(take_within(3s, quick), Texts{"Foxtrot Seven"});
}

// An owner that answers only after a newer owner took the clipboard: its late text is never
// taken, whether the newer owner answers at once or after the late one.
TEST_F(Watched, ALateAnswerFromAReplacedOwnerIsDropped) {
    feed_.follow(true);
    for (const char* newer_delay : {"0", "600"}) {
        SCOPED_TRACE(newer_delay);
        Child older({CLIP_OWNER, "late", "Kilo Old", "300"}, true);
        ASSERT_EQ(older.first_line(), "owned");
        ASSERT_EQ(older.first_line(), "asked");  // the watcher waits for its answer
        const std::string text = std::string("Lima New ") + newer_delay;
        Child newer({CLIP_OWNER, "now", text, newer_delay}, true);
        ASSERT_EQ(newer.first_line(), "owned");
        EXPECT_EQ(take_within(3s), Texts{text});
        EXPECT_EQ(take_within(1s), Texts{});  // the older answer came and went
    }
}

// xclip sends anything over about a megabyte in chunks (INCR).
TEST_F(Watched, LargeTextsInChunksAndTheCap) {
    feed_.follow(true);
    std::string big;
    for (int i = 0; big.size() < 3'000'000; ++i) big += "Pilot " + std::to_string(i) + "\n";
    {
        Copy copy(big);
        const Texts got = take_within(10s);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].size(), big.size());
        EXPECT_TRUE(got[0] == big);
    }
    {
        Copy too_long(std::string(MAX_PASTE_BYTES + 1, 'x'));
        EXPECT_EQ(take_within(4s), Texts{});
    }
    Copy copy("Golf Eight");
    EXPECT_EQ(take_within(3s), Texts{"Golf Eight"});
}

TEST_F(Watched, SwitchedOffTakesNothingAndReleasesItsConnection) {
    const std::size_t before = open_descriptors();
    feed_.follow(true);
    EXPECT_GT(open_descriptors(), before);  // its X connection and stop signal
    {
        Copy copy("Hotel Nine");
        EXPECT_EQ(take_within(3s), Texts{"Hotel Nine"});
    }
    feed_.follow(false);
    EXPECT_FALSE(feed_.watching());
    EXPECT_EQ(open_descriptors(), before);
    {
        Copy copy("India Ten");
        EXPECT_EQ(take_within(1s), Texts{});
    }
    // On again: only what is copied from then on.
    feed_.follow(true);
    EXPECT_EQ(take_within(500ms), Texts{});
    Copy copy("Juliet Eleven");
    EXPECT_EQ(take_within(3s), Texts{"Juliet Eleven"});
}

TEST(ClipboardWatcherStart, WithoutADisplayItSaysWhy) {
    const auto why = ClipboardWatcher::unavailable(":4095");
    ASSERT_TRUE(why);
    EXPECT_EQ(why->rfind("no X display", 0), 0u) << *why;
    ClipboardWatchOptions options;
    options.display = ":4095";
    ClipboardFeed feed(nullptr, options);
    ASSERT_TRUE(feed.unavailable());
    feed.follow(true);
    EXPECT_FALSE(feed.watching());
}

}  // namespace
}  // namespace vigilor
