#pragma once
// A chat-log reader over a scratch folder, and the means to wait for what it delivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "chatlogs/log_files.hpp"
#include "core/records/diagnostics.hpp"
#include "core/scratch_dir.hpp"
#include "platform/chatlogs/chat_log_reader.hpp"

namespace vigilor::testing {

using chatlogs::ChatLogReader;
using chatlogs::ChatMessage;

// The German client's line for a jump (to a system of non-ASCII name, as such names go).
inline const std::string GERMAN = "Chatkanal ge\xC3\xA4ndert zu Lokal: Gro\xC3\x9F\xC3\xBC\xC3\x9F*";

// Every diagnostic line while a test runs.
class CapturedDiagnostics {
public:
    CapturedDiagnostics() {
        lines().clear();
        set_diagnostic_sink(&CapturedDiagnostics::sink);
    }
    ~CapturedDiagnostics() { set_diagnostic_sink(nullptr); }
    // How many lines mention `text`.
    std::size_t count(const std::string& text) const {
        std::lock_guard lock(mutex());
        return static_cast<std::size_t>(std::count_if(lines().begin(), lines().end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(std::string_view line) {
        std::lock_guard lock(mutex());
        lines().emplace_back(line);
    }
};

// The channels chosen, and the sync log's.
inline chatlogs::ChannelChoice with_sync(chatlogs::ChannelChoice chosen) {
    return [chosen = std::move(chosen)](std::string_view channel) { return channel == "~sync" || chosen(channel); };
}

class ReaderRun {
public:
    // A sync log of its own sits in the folder, for `sync`; its name sorts last, so that it is
    // the last log read back at start.
    explicit ReaderRun(const ScratchDir& dir) : dir_(dir) {
        sync_log_ = dir.path() / "~sync_20261217_110000_99.txt";
        append(sync_log_, header("-1", "sync", "Syncer", Clock::now()));
    }

    // Where the reader looks at the folder instead of being woken (poll_only, a removed
    // folder), it looks every POLL_INTERVAL: the tests wait for what it finds, not for a second.
    static constexpr std::chrono::milliseconds POLL_INTERVAL{20};

    // The sync log is read whatever channels the options choose.
    void start(chatlogs::ChatLogReaderOptions options = {}) {
        polling_ = options.poll_only;
        options.poll_interval = POLL_INTERVAL;
        options.channels = with_sync(std::move(options.channels));
        auto r = ChatLogReader::start(dir_.path(), [this] { ++wakes; }, std::move(options));
        ASSERT_TRUE(r.ok()) << r.error();
        reader = std::move(r.value());
    }

    // Waits (10 s at most) until `done` holds over everything delivered so far; returns it.
    template <class Done>
    std::vector<ChatMessage> until(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done(got_) && std::chrono::steady_clock::now() < deadline) {
            for (auto& m : reader->take()) got_.push_back(std::move(m));
            if (!done(got_)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return got_;
    }
    std::vector<ChatMessage> until_count(std::size_t n) {
        return until([n](const std::vector<ChatMessage>& got) { return got.size() >= n; });
    }

    // Everything delivered, but the sync log's, once the reader has surely seen every write made
    // before this call (a line written to the sync log after them has come through).
    std::vector<ChatMessage> sync() {
        for (int round = 0; round < (polling_ ? 2 : 1); ++round) {
            const std::string token = "sync " + std::to_string(++syncs_);
            append(sync_log_, message(Clock::now(), "Syncer", token));
            auto got = until([&](const std::vector<ChatMessage>& all) {
                return std::any_of(all.begin(), all.end(), [&](const ChatMessage& m) { return m.text == token; });
            });
            EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const ChatMessage& m) { return m.text == token; }))
                << "the reader never delivered " << token;
        }
        std::vector<ChatMessage> out;
        for (const auto& m : got_)
            if (m.channel_name != "sync") out.push_back(m);
        return out;
    }

    std::atomic<int> wakes{0};  // before the reader: its thread calls wake until it stops
    std::unique_ptr<ChatLogReader> reader;

private:
    const ScratchDir& dir_;
    std::filesystem::path sync_log_;
    bool polling_ = false;
    int syncs_ = 0;
    std::vector<ChatMessage> got_;
};

// Every channel's logs, for the tests about something else than the choice.
inline bool any_channel(std::string_view) { return true; }

inline std::vector<std::string> texts(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

}  // namespace vigilor::testing
