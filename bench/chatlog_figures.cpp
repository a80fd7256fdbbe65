// Figures for the chat-log reader, printed as a small table:
//   - from appending one line to a followed log to its delivery (the wake), median of 20;
//   - the start over 200 logs of 10 MiB each (sparse but for their last part): how long until
//     the newest lines of all are delivered, and how many bytes were read;
//   - the frame's calls to the feed (follow, take, status) while the intel is switched on and
//     off every 250 ms for 5 s during the look back through a 256 MiB Local log without a
//     location line: the longest call and the 99th percentile, and how long that look back
//     takes when left alone.
// Usage: chatlog_figures [FOLDER]  (default: a fresh folder under the temporary directory)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chatlogs/log_files.hpp"
#include "core/records/diagnostics.hpp"
#include "platform/chatlogs/chat_log_reader.hpp"
#include "platform/chatlogs/intel_feed.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = vigilor::testing::Clock;
using Steady = std::chrono::steady_clock;
using vigilor::chatlogs::ChatLogReader;

// The logs as the game writes them, built as the reader's tests build theirs.
std::string message(Clock::time_point t, const std::string& text) {
    return vigilor::testing::message(t, "Arden Voss", text);
}
std::string header(const std::string& channel) {
    return vigilor::testing::header("-1", channel, "Mark Ashford", Clock::now());
}
using vigilor::testing::append;

struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    int wakes = 0;
    void wake() {
        std::lock_guard lock(m);
        ++wakes;
        cv.notify_all();
    }
};

double ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    vigilor::set_diagnostic_sink([](std::string_view) {});  // the feed's "reading ..." lines: not figures
    fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("vigilor-chatlogs-" + std::to_string(getpid()));
    fs::create_directories(root);

    // One line appended to its delivery.
    {
        const fs::path folder = root / "latency";
        fs::create_directories(folder);
        const fs::path log = folder / "delve.intel_20261217_110512_1.txt";
        append(log, header("delve.intel"));
        Waiter waiter;
        auto reader = ChatLogReader::start(folder, [&] { waiter.wake(); });
        if (!reader) return std::fprintf(stderr, "%s\n", reader.error().c_str()), 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the start is done
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            const std::string bytes = message(Clock::now(), "1DQ  Kel Marrow " + std::to_string(i));
            int before = 0;
            {
                std::lock_guard lock(waiter.m);
                before = waiter.wakes;
            }
            const auto t0 = Steady::now();
            append(log, bytes);
            {
                std::unique_lock lock(waiter.m);
                waiter.cv.wait(lock, [&] { return waiter.wakes > before; });
            }
            const auto woken = Steady::now();
            if ((*reader)->take().size() != 1) return std::fprintf(stderr, "expected one line\n"), 1;
            times.push_back(ms(woken - t0));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::sort(times.begin(), times.end());
        std::printf("append to delivery: median %.3f ms, max %.3f ms (20 lines)\n", times[10], times.back());
    }

    // 200 logs of 10 MiB: a header, a hole, 256 KiB of old lines, three recent lines.
    {
        const fs::path folder = root / "start";
        fs::create_directories(folder);
        std::string old;
        while (old.size() < 256 * 1024) old += message(Clock::now() - std::chrono::hours(2), "old chatter, long gone");
        const std::string recent = message(Clock::now(), "a") + message(Clock::now(), "b") + message(Clock::now(), "c");
        const std::uint64_t size = 10ull << 20;
        for (int i = 0; i < 200; ++i) {
            const std::string channel = "chan" + std::to_string(i) + ".intel";
            const fs::path log = folder / (channel + "_20261217_110512_1.txt");
            append(log, header(channel));
            const std::string tail = old + recent;
            fs::resize_file(log, size - tail.size());
            append(log, tail);
        }
        Waiter waiter;
        const auto t0 = Steady::now();
        auto reader = ChatLogReader::start(folder, [&] { waiter.wake(); });
        if (!reader) return std::fprintf(stderr, "%s\n", reader.error().c_str()), 1;
        std::size_t got = 0;
        while (got < 600) {
            std::unique_lock lock(waiter.m);
            waiter.cv.wait_for(lock, std::chrono::milliseconds(50));
            lock.unlock();
            got += (*reader)->take().size();
        }
        const auto took = Steady::now() - t0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto status = (*reader)->status();
        std::printf("start over 200 logs of 10 MiB: %.1f ms to the last recent line, %.2f MiB read of %.0f MiB, %zu followed\n",
                    ms(took), static_cast<double>(status.bytes_read) / (1 << 20), 200.0 * 10, status.files_followed);
    }
    // The frame's calls while the intel is switched on and off during a long look back.
    {
        const fs::path home = root / "feed";
        const fs::path folder = home / "Documents" / "EVE" / "logs" / "Chatlogs";
        fs::create_directories(folder);
        const fs::path log = folder / "Local_20261217_110512_1.txt";
        append(log, vigilor::testing::header("local", "Local", "Mark Ashford", Clock::now() - std::chrono::hours(3)));
        std::string block;
        while (block.size() < (1u << 20)) block += message(Clock::now() - std::chrono::hours(2), "old chatter, nowhere said");
        {
            std::ofstream out(log, std::ios::binary | std::ios::app);
            for (int i = 0; i < 256; ++i) out << block;
        }
        append(log, message(Clock::now(), "recent"));
        const vigilor::chatlogs::ChatLogsSearch search{home, {}, {}, {}};
        const vigilor::chatlogs::KeepOld never = [](const vigilor::ChatMessage&) { return false; };

        // Left alone: from the switch to the recent line (delivered once the look back is over).
        {
            vigilor::chatlogs::IntelFeed feed([] {}, never, search);
            const auto t0 = Steady::now();
            feed.follow(true, "", {}, t0);
            while (feed.take().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::printf("look back through a 256 MiB Local log: %.0f ms\n", ms(Steady::now() - t0));
        }
        vigilor::chatlogs::IntelFeed feed([] {}, never, search);
        std::vector<double> calls;
        const auto start = Steady::now();
        int switches = 0;
        bool on = false;
        for (auto next_switch = start; Steady::now() - start < std::chrono::seconds(5);) {
            const auto now = Steady::now();
            if (now >= next_switch) {
                on = !on;
                ++switches;
                next_switch = now + std::chrono::milliseconds(250);
            }
            feed.follow(on, "", {}, now);
            feed.take();
            feed.status();
            calls.push_back(ms(Steady::now() - now));
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        std::sort(calls.begin(), calls.end());
        std::printf("frame calls during a 256 MiB look back, switched %d times: max %.3f ms, p99 %.3f ms (%zu frames)\n",
                    switches, calls.back(), calls[calls.size() * 99 / 100], calls.size());
        feed.follow(true, "", {}, Steady::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the look back
        const auto t0 = Steady::now();
        feed.follow(false, "", {}, t0);
        while (!feed.settled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("switched off 100 ms into the look back: the reader gone after %.1f ms\n", ms(Steady::now() - t0));
    }
    if (argc <= 1) fs::remove_all(root);
    return 0;
}
