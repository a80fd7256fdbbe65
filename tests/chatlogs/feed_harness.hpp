#pragma once
// An intel feed over a scratch home folder, and the means to wait for what it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "chatlogs/reader_harness.hpp"
#include "platform/chatlogs/intel_feed.hpp"

namespace vigilor::testing {

namespace fs = std::filesystem;
using chatlogs::ChatLogReaderOptions;
using chatlogs::ChatLogsSearch;
using chatlogs::IntelFeed;
using chatlogs::IntelFeedStatus;
using chatlogs::KeepOld;
using Steady = std::chrono::steady_clock;

inline const fs::path LOGS = fs::path("EVE") / "logs" / "Chatlogs";
inline const std::vector<std::string> ANY_INTEL;  // the channels holding "intel"

// A log of `channel` in `folder` (made if missing) holding one message written now.
inline fs::path write_log(const fs::path& folder, const std::string& text, const std::string& channel = "delve.intel") {
    fs::create_directories(folder);
    const fs::path log = folder / (channel + "_20261217_110512_2112345678.txt");
    append(log, header("-1", channel, "Mark Ashford", Clock::now()) + message(Clock::now(), "Arden Voss", text));
    return log;
}

// Waits (10 s at most) until `done` holds.
template <class Done>
bool eventually(Done done) {
    const auto deadline = Steady::now() + std::chrono::seconds(10);
    while (!done() && Steady::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

inline std::vector<fs::path> folders_of(const IntelFeedStatus& status) {
    std::vector<fs::path> out;
    for (const auto& f : status.folders) out.push_back(f.path);
    return out;
}

// A feed over a scratch home, and what it handed out.
class FeedRun {
public:
    explicit FeedRun(const ScratchDir& home, KeepOld keep = {})
        : feed([this, held = wake_copies] {
              (void)held;
              ++wakes;
          }, std::move(keep), ChatLogsSearch{home.path(), {}, {}, {}}, options()) {}

    // Posts the settings at `now` and waits until the feed has acted on them.
    void follow(bool on, const std::string& folder, Steady::time_point now,
                const std::vector<std::string>& channels = ANY_INTEL) {
        feed.follow(on, folder, channels, now);
        EXPECT_TRUE(eventually([&] { return feed.settled(); }));
    }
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

    std::atomic<int> wakes{0};  // before the feed: its threads call wake until they stop
    // Held by each copy of the wake function: the readers' go only once their threads were joined.
    std::shared_ptr<int> wake_copies = std::make_shared<int>();
    IntelFeed feed;

private:
    // Logs written before the last downtime are followed too (the tests date them so).
    static ChatLogReaderOptions options() {
        ChatLogReaderOptions o;
        o.follow_within = std::chrono::hours(72);
        return o;
    }
    std::vector<ChatMessage> got_;
};

}  // namespace vigilor::testing
