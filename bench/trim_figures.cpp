// Whether handing the allocator's free memory back (release_free_memory, malloc_trim(0)) each
// time the job pool falls idle pays: bursts of work shaped like a big paste's lookups run on
// the program's job pool (its threads, its limits, the allocator settled as at start-up), once
// with the trim as the pool's idle hook and once without, each in a process of its own.
//
// A burst: JOBS jobs at once, each waiting on the "network" for a few milliseconds while its
// answer grows in 16 KiB pieces (8 to 120 KiB), then "parsing" it (a tape twice its size and a
// small string per 64 bytes), keeping a record of some 700 bytes for the rest of the run (as the
// store keeps its pilots) and freeing the rest. A thread of its own stands for the frame
// thread: every 100 µs it takes and frees three blocks (2 to 40 KB, too large for the thread's
// own cache, so from an arena, whose lock the trim takes) and notes the longest that took.
//
// Printed per burst and mode: the resident size before, once the pool fell idle (after the
// trim where there is one), and once the pool's idle threads ended; the heap in use; how long
// the trim took; the frame thread's longest allocation over the burst and while the trim ran
// (with how many it made meanwhile); how long the next trim took, after one small job (a names
// lookup) with little to give back. Without the trim, the size after one trim done by hand at
// the end is printed too.
//
// Usage: trim_figures [--bursts N] [--jobs N]
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/job_pool.hpp"
#include "platform/memory.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long resident_kb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long heap_in_use_kb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

long thread_count() {
    long threads = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atol(line + 8);
        std::fclose(f);
    }
    return threads;
}

std::atomic<bool> trimming{false};  // while the idle hook's trim runs

// What the lookups keep: one record per job, for the rest of the run.
struct Kept {
    std::mutex mutex;
    std::vector<std::string> records;
};

void one_lookup(Kept& kept, unsigned seed) {
    std::mt19937 random(seed);
    const std::size_t size = 8 * 1024 + random() % (112 * 1024);
    std::string answer;
    while (answer.size() < size) {  // the answer comes in pieces while the job waits
        answer.append(std::min<std::size_t>(16 * 1024, size - answer.size()), static_cast<char>('a' + random() % 26));
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 8));
    }
    std::vector<std::uint64_t> tape(size / 4);  // twice the answer's size
    std::vector<std::string> strings;
    strings.reserve(size / 64);
    for (std::size_t i = 0; i < size / 64; ++i) strings.emplace_back(16 + random() % 84, answer[i]);
    tape[random() % tape.size()] = strings.size();
    std::string record(600 + random() % 200, answer[0]);
    std::lock_guard lock(kept.mutex);
    kept.records.push_back(std::move(record));
}

// The frame thread's stand-in: three blocks taken and freed every 100 µs, the longest noted.
class FrameThread {
public:
    FrameThread() : thread_([this] { run(); }) {}
    ~FrameThread() {
        stop_ = true;
        thread_.join();
    }
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;
    double take_longest_us() { return static_cast<double>(longest_ns_.exchange(0)) / 1000.0; }
    // The longest while the trim ran, and how many times the stand-in allocated meanwhile.
    double take_longest_in_trim_us() { return static_cast<double>(longest_in_trim_ns_.exchange(0)) / 1000.0; }
    long take_during_trim() { return during_trim_.exchange(0); }

private:
    void run() {
        while (!stop_) {
            const auto start = Clock::now();
            for (std::size_t size : {2048u, 6000u, 40000u}) {  // past the thread's cache: from the arena
                void* block = std::malloc(size);
                std::memset(block, 1, size);
                std::free(block);
            }
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
            long long seen = longest_ns_.load();
            while (ns > seen && !longest_ns_.compare_exchange_weak(seen, ns)) {
            }
            if (trimming) {
                ++during_trim_;
                long long seen_in = longest_in_trim_ns_.load();
                while (ns > seen_in && !longest_in_trim_ns_.compare_exchange_weak(seen_in, ns)) {
                }
            }
            std::this_thread::sleep_for(100us);
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<long long> longest_ns_{0};
    std::atomic<long long> longest_in_trim_ns_{0};
    std::atomic<long> during_trim_{0};
    std::thread thread_;
};

struct Idle {
    std::mutex mutex;
    std::condition_variable cv;
    int falls = 0;         // times the pool fell idle
    double trim_ms = 0;    // the latest trim's time
};

void run_mode(bool trim, int bursts, int jobs) {
    vigilor::settle_allocator();  // as the program starts
    auto idle = std::make_shared<Idle>();
    auto hook = [idle, trim] {
        double ms = 0;
        if (trim) {
            const auto start = Clock::now();
            trimming = true;
            vigilor::release_free_memory();
            trimming = false;
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        std::lock_guard lock(idle->mutex);
        ++idle->falls;
        idle->trim_ms = ms;
        idle->cv.notify_all();
    };
    const long base_threads = thread_count();
    Kept kept;
    FrameThread frame;
    {
        vigilor::JobPool pool(vigilor::JobPool::DEFAULT_MAX_THREADS, vigilor::JobPool::DEFAULT_IDLE_LINGER, hook);
        unsigned seed = 1;
        for (int burst = 1; burst <= bursts; ++burst) {
            const long before = resident_kb();
            frame.take_longest_us();
            int falls = 0;
            {
                std::lock_guard lock(idle->mutex);
                falls = idle->falls;
            }
            for (int i = 0; i < jobs; ++i) pool.submit([&kept, s = seed++] { one_lookup(kept, s); });
            double trim_ms = 0;
            {
                std::unique_lock lock(idle->mutex);
                idle->cv.wait(lock, [&] { return idle->falls > falls; });
                trim_ms = idle->trim_ms;
            }
            const long at_idle = resident_kb();
            // One small job after it (a names lookup of a single intel report): the pool falls
            // idle again.
            {
                std::unique_lock lock(idle->mutex);
                falls = idle->falls;
            }
            pool.submit([&kept] {
                std::string small(2000, 'x');
                std::lock_guard lock(kept.mutex);
                kept.records.push_back(small.substr(0, 40));
            });
            double small_trim_ms = 0;
            {
                std::unique_lock lock(idle->mutex);
                idle->cv.wait(lock, [&] { return idle->falls > falls; });
                small_trim_ms = idle->trim_ms;
            }
            const double frame_us = frame.take_longest_us();
            const double in_trim_us = frame.take_longest_in_trim_us();
            const long in_trim_samples = frame.take_during_trim();
            while (thread_count() > base_threads + 1) std::this_thread::sleep_for(100ms);  // the lingering threads end
            const long after_linger = resident_kb();
            std::printf("%-9s %5d %9ld %12ld %14ld %10ld %9.2f %14.1f %16.1f (%ld) %14.2f\n", trim ? "trim" : "no trim",
                        burst, before, at_idle, after_linger, heap_in_use_kb(), trim_ms, frame_us, in_trim_us,
                        in_trim_samples, small_trim_ms);
            std::fflush(stdout);
        }
    }
    if (!trim) {
        const auto start = Clock::now();
        malloc_trim(0);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::printf("no trim, one malloc_trim(0) by hand at the end: %ld KiB resident (%.2f ms)\n", resident_kb(), ms);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int bursts = 3, jobs = 3000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--bursts") == 0) bursts = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--jobs") == 0) jobs = std::atoi(argv[i + 1]);
    }
    std::printf("%d bursts of %d jobs; sizes in KiB\n", bursts, jobs);
    std::printf("%-9s %5s %9s %12s %14s %10s %9s %14s %16s %14s\n", "mode", "burst", "before", "pool idle",
                "threads ended", "heap used", "trim ms", "frame max µs", "in trim µs (n)", "next trim ms");
    std::fflush(stdout);
    for (bool trim : {true, false}) {
        const pid_t child = fork();  // each mode from a fresh allocator; no thread exists yet
        if (child == 0) {
            run_mode(trim, bursts, jobs);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    return 0;
}
