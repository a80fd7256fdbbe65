// The long session: Locals of 50 to 1,500 names pasted over and over, each drawn from a
// printed seed out of the stand-in's generated pilots, through the program's own frame
// (Ctrl+V, recognition, the board, dispatch, the job pool, the request scheduler, curl, the
// stores, the automatic saves, the table) against the stand-in under the services' rules.
// The rates of both sides are sped up alike, and the wall clock runs fast (a step per paste)
// so that pilots go stale and are refreshed again and again.
//
// Figures are read while idle before the first paste, after a warm-up that fills the caches
// ("start") and at the end: the heap in use (mallinfo2), resident memory (before and after
// malloc_trim(0)), threads and open descriptors once the pool's idle threads have ended, and
// frame time over a 1,500-pilot table. The goal: memory at the end within 10% of the start,
// threads and descriptors back to their idle counts. Exits with 1 when the goal is missed.
//
// The stand-in runs in a child process (forked before any thread starts), so that the figures
// are the program's alone.
//
// Usage: soak_bench [--pastes N] [--warmup N] [--pilots N] [--seed N] [--clock-step S]
//                   [--speed-up F] [--frames N] [--killmails N] [--tls]
// VIGILOR_SOAK_PASTES sets the number of pastes when --pastes is not given.
#include <fcntl.h>
#include <imgui.h>
#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/board/board.hpp"
#include "core/records/diagnostics.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "core/records/timestamp.hpp"
#include "gui/app.hpp"
#include "platform/curl_http.hpp"
#include "platform/job_pool.hpp"
#include "platform/memory.hpp"
#include "platform/scheduler.hpp"
#include "server.hpp"

namespace vigilor {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int KEY_V = 'V';  // the key index the headless frame maps ImGuiKey_V to

struct Settings {
    std::uint64_t pastes = 3000;
    std::uint64_t warmup = 100;
    std::uint64_t pilots = 5000;
    std::uint64_t seed = 20261216;
    std::uint64_t clock_step_s = 30;  // the wall clock's lead grows by this much each paste
    std::uint64_t speed_up = 50;      // the services' rates and the scheduler's spacing
    std::uint64_t frames = 300;       // timed frames of the 1,500-pilot table
    std::uint64_t killmails = KILLMAIL_CACHE_ENTRIES;  // the killmail cache's capacity
    bool tls = false;
};

bool parse(int argc, char** argv, Settings& s) {
    if (const char* text = std::getenv("VIGILOR_SOAK_PASTES"); text && *text)
        s.pastes = std::strtoull(text, nullptr, 10);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::printf("soak_bench [--pastes N] [--warmup N] [--pilots N] [--seed N] [--clock-step S]\n"
                        "           [--speed-up F] [--frames N] [--killmails N] [--tls]\n"
                        "  --pastes      pastes measured after the warm-up (VIGILOR_SOAK_PASTES; 3000)\n"
                        "  --warmup      pastes that fill the caches before the start figures (100)\n"
                        "  --pilots      pilots the stand-in generates, 1,500 or more (5000)\n"
                        "  --seed        the seed of the paste sizes and names (20261216)\n"
                        "  --clock-step  seconds the wall clock gains with each paste (30)\n"
                        "  --speed-up    factor on the services' rates and the scheduler's spacing (50)\n"
                        "  --frames      frames timed over the 1,500-pilot table (300)\n"
                        "  --killmails   the killmail cache's capacity (the program's)\n"
                        "  --tls         the stand-in over TLS instead of plain HTTP\n");
            std::exit(0);
        }
        if (arg == "--tls") {
            s.tls = true;
            continue;
        }
        std::uint64_t* target = arg == "--pastes"       ? &s.pastes
                                : arg == "--warmup"     ? &s.warmup
                                : arg == "--pilots"     ? &s.pilots
                                : arg == "--seed"       ? &s.seed
                                : arg == "--clock-step" ? &s.clock_step_s
                                : arg == "--speed-up"   ? &s.speed_up
                                : arg == "--frames"     ? &s.frames
                                : arg == "--killmails"  ? &s.killmails
                                                        : nullptr;
        if (!target || i + 1 >= argc) {
            std::fprintf(stderr, "unknown or incomplete option: %s\n", arg.c_str());
            return false;
        }
        *target = std::strtoull(argv[++i], nullptr, 10);
    }
    s.pilots = std::max<std::uint64_t>(s.pilots, 1500);
    s.speed_up = std::max<std::uint64_t>(s.speed_up, 1);
    return true;
}

// --- The stand-in in a child process -------------------------------------------------------

struct StandinProcess {
    pid_t pid = -1;
    int lifeline = -1;  // the child serves until this closes
    std::string esi_base, zkill_base, ca_pem;
};

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Starts the stand-in in a forked child; it prints its summary when the lifeline closes.
// The caller must not have started any thread yet.
Result<StandinProcess, std::string> fork_standin(const standin::Options& options, std::size_t pilots) {
    int ready[2], lifeline[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(lifeline, O_CLOEXEC) != 0) return Err{std::string("pipe failed")};
    const pid_t pid = ::fork();
    if (pid < 0) return Err{std::string("fork failed")};
    if (pid == 0) {
        ::close(ready[0]);
        ::close(lifeline[1]);
        auto started = standin::Standin::start(options, standin::generate_dataset(pilots));
        if (!started) {
            write_all(ready[1], "error\n" + started.error());
            ::_exit(1);
        }
        auto& stand_in = *started.value();
        write_all(ready[1], stand_in.esi_base() + "\n" + stand_in.zkill_base() + "\n" + stand_in.ca_pem());
        ::close(ready[1]);
        char byte = 0;
        while (::read(lifeline[0], &byte, 1) != 0) {
        }
        std::printf("stand-in: %s\n", stand_in.summary().c_str());
        std::fflush(stdout);
        ::_exit(0);  // the parent owns whatever else was inherited
    }
    ::close(ready[1]);
    ::close(lifeline[0]);
    std::string message;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ready[0]);
    StandinProcess child;
    child.pid = pid;
    child.lifeline = lifeline[1];
    const auto first = message.find('\n');
    const auto second = first == std::string::npos ? first : message.find('\n', first + 1);
    if (second == std::string::npos || message.rfind("error\n", 0) == 0) {
        ::close(child.lifeline);
        ::waitpid(pid, nullptr, 0);
        return Err{"the stand-in did not start: " + message};
    }
    child.esi_base = message.substr(0, first);
    child.zkill_base = message.substr(first + 1, second - first - 1);
    child.ca_pem = message.substr(second + 1);
    return child;
}

void stop_standin(StandinProcess& child) {
    ::close(child.lifeline);
    ::waitpid(child.pid, nullptr, 0);
}

// --- The fast clock, the pool that can be drained, the counted diagnostics -------------------

std::atomic<std::uint64_t> clock_lead_s{0};

Timestamp fast_clock() {
    Timestamp t = Timestamp::system_now();
    t.secs += clock_lead_s.load(std::memory_order_relaxed);
    return t;
}

std::atomic<std::uint64_t> diagnostic_lines{0};

void count_diagnostic(std::string_view) { diagnostic_lines.fetch_add(1, std::memory_order_relaxed); }

// The program's job pool, counting the jobs handed to it (and those they hand on) so that the
// soak can tell when a paste's work has drained.
class DrainingPool final : public JobRunner {
public:
    // As the program builds its pool.
    DrainingPool()
        : pool_(std::make_shared<JobPool>(JobPool::DEFAULT_MAX_THREADS, JobPool::DEFAULT_IDLE_LINGER,
                                          release_free_memory)) {}
    void submit(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            ++pending_;
        }
        pool_->submit([this, job = std::move(job)] {
            job();
            std::lock_guard lock(mutex_);
            if (--pending_ == 0) drained_.notify_all();
        });
    }
    bool busy() const override { return pool_->busy(); }
    bool wait_drained(milliseconds limit) {
        std::unique_lock lock(mutex_);
        return drained_.wait_for(lock, limit, [&] { return pending_ == 0; });
    }
    std::size_t threads() const { return pool_->threads(); }

private:
    std::shared_ptr<JobPool> pool_;
    std::mutex mutex_;
    std::condition_variable drained_;
    std::size_t pending_ = 0;
};

// --- Figures -----------------------------------------------------------------------------------

std::size_t entries_in(const char* dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

std::size_t thread_count() { return entries_in("/proc/self/task"); }
// The directory listing's own descriptor is left out.
std::size_t descriptor_count() { return entries_in("/proc/self/fd") - 1; }

// VmRSS from /proc/self/status, in kB.
std::size_t resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Where the resident pages are, from /proc/self/smaps: the main arena's brk heap, other
// anonymous mappings (the other malloc arenas, large blocks, cached thread stacks) and
// mapped files (code and data of the program and its libraries).
struct ResidentParts {
    std::size_t heap_kb = 0, anonymous_kb = 0, files_kb = 0;
    std::size_t anonymous_maps = 0;
};

ResidentParts resident_parts() {
    ResidentParts parts;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    enum class Kind { heap, anonymous, file, other } kind = Kind::other;
    while (std::getline(smaps, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
            // "start-end perms offset dev inode [path]": the path is the sixth field
            std::size_t at = 0;
            for (int field = 0; field < 5 && at != std::string::npos; ++field) {
                at = line.find(' ', at);
                if (at != std::string::npos) at = line.find_first_not_of(' ', at);
            }
            const std::string path = at == std::string::npos ? std::string() : line.substr(at);
            kind = path.empty()                 ? Kind::anonymous
                   : path == "[heap]"           ? Kind::heap
                   : path[0] == '/'             ? Kind::file
                                                : Kind::other;
            if (kind == Kind::anonymous) ++parts.anonymous_maps;
        } else if (line.rfind("Rss:", 0) == 0) {
            const std::size_t kb = std::strtoull(line.c_str() + 4, nullptr, 10);
            if (kind == Kind::heap) parts.heap_kb += kb;
            if (kind == Kind::anonymous) parts.anonymous_kb += kb;
            if (kind == Kind::file) parts.files_kb += kb;
        }
    }
    return parts;
}

// Bytes malloc has handed out and not had back, over every arena: what the program holds,
// whatever fragmentation adds to the resident figure.
std::size_t heap_in_use_kb() {
    const struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / 1024;
}

struct FrameTimes {
    double median_ms = 0, p99_ms = 0;          // time that passed
    double cpu_median_ms = 0, cpu_p99_ms = 0;  // the main thread's processor time
};

double thread_cpu_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figures {
    std::size_t heap_kb = 0;
    std::size_t rss_kb = 0;          // as the process stands
    std::size_t rss_trimmed_kb = 0;  // after malloc_trim(0)
    ResidentParts parts;             // after malloc_trim(0)
    std::size_t threads = 0;
    std::size_t descriptors = 0;
    FrameTimes frames;
    std::size_t store = 0, killmails = 0, corporations = 0, alliances = 0, ships = 0;
};

// --- The session -------------------------------------------------------------------------------

class Session {
public:
    Session(LookupServices services, std::shared_ptr<DrainingPool> pool, ThreatBoard board)
        : services_(std::move(services)), pool_(std::move(pool)), board_(std::move(board)) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1400.0f, 900.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_V] = KEY_V;
        io.ClipboardUserData = &clipboard_;
        io.GetClipboardTextFn = [](void* data) { return static_cast<std::string*>(data)->c_str(); };
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        view_.open_link = [](const std::string&) {};
        view_.set_on_top = [](bool) {};
        view_.request_help_cursor = [] {};
    }
    ~Session() { ImGui::DestroyContext(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One frame as the window runs it, without the drawing to the screen.
    void frame() {
        ImGui::NewFrame();
        board_update(board_, view_, services_);
        ImGui::Render();
    }

    // Ctrl+V with `text` on the clipboard, then frames until the lookups have drained.
    bool paste(std::string text) {
        clipboard_ = std::move(text);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        io.KeysDown[KEY_V] = true;
        frame();
        io.KeysDown[KEY_V] = false;
        io.KeyCtrl = false;
        const auto give_up = Clock::now() + std::chrono::minutes(10);
        while (!pool_->wait_drained(milliseconds(50))) {
            if (Clock::now() > give_up) return false;
            frame();
        }
        frame();
        return true;
    }

    // Frame times over the table as it stands, in ms: the median and 99th percentile of the
    // time that passed and of the main thread's own processor time (which the machine's
    // other work does not stretch).
    FrameTimes time_frames(std::size_t count) {
        std::vector<double> wall, cpu;
        wall.reserve(count);
        cpu.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto t0 = Clock::now();
            const double c0 = thread_cpu_ms();
            frame();
            cpu.push_back(thread_cpu_ms() - c0);
            wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        FrameTimes times;
        if (count == 0) return times;
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        const std::size_t p99 = std::min(count - 1, count * 99 / 100);
        times.median_ms = wall[count / 2];
        times.p99_ms = wall[p99];
        times.cpu_median_ms = cpu[count / 2];
        times.cpu_p99_ms = cpu[p99];
        return times;
    }

    // Waits (up to a minute) for the pool's idle threads to end and the descriptor count to
    // come back to `idle`, then reads the figures.
    Figures figures(std::size_t idle_threads, std::size_t idle_descriptors) {
        const auto give_up = Clock::now() + std::chrono::minutes(1);
        while ((thread_count() > idle_threads || descriptor_count() > idle_descriptors) && Clock::now() < give_up)
            std::this_thread::sleep_for(milliseconds(200));
        Figures f;
        f.threads = thread_count();
        f.descriptors = descriptor_count();
        f.heap_kb = heap_in_use_kb();
        f.rss_kb = resident_kb();
        malloc_trim(0);
        f.rss_trimmed_kb = resident_kb();
        f.parts = resident_parts();
        f.store = board_.store.size();
        f.killmails = services_.killmails->size();
        f.corporations = board_.corporation_cache->read()->size();
        f.alliances = board_.alliance_cache->read()->size();
        f.ships = board_.ship_cache->read()->size();
        return f;
    }

    ThreatBoard& board() { return board_; }

private:
    LookupServices services_;
    std::shared_ptr<DrainingPool> pool_;
    ThreatBoard board_;
    ViewContext view_;
    std::string clipboard_;
};

std::string pilot_name(std::size_t index) {  // 1-based, as the stand-in generates them
    char name[32];
    std::snprintf(name, sizeof name, "Pilot %05zu", index);
    return name;
}

// `count` different pilots of 1..pilots in random order, one name a line.
std::string local_of(std::mt19937_64& random, std::vector<std::size_t>& deck, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        std::uniform_int_distribution<std::size_t> pick(i, deck.size() - 1);
        std::swap(deck[i], deck[pick(random)]);
        text += pilot_name(deck[i]);
        text += '\n';
    }
    return text;
}

double mb(std::size_t kb) { return static_cast<double>(kb) / 1024.0; }

void print_row(const char* name, double idle, double start, double end, const char* unit) {
    std::printf("%-28s %12.1f %12.1f %12.1f %s\n", name, idle, start, end, unit);
}

int run(const Settings& s) {
    settle_allocator();  // as the program starts
    std::printf("soak: seed %llu, %llu pastes of 50 to 1,500 names after a warm-up of %llu, %llu pilots, "
                "clock +%llu s a paste, rates x%llu, %s\n",
                static_cast<unsigned long long>(s.seed), static_cast<unsigned long long>(s.pastes),
                static_cast<unsigned long long>(s.warmup), static_cast<unsigned long long>(s.pilots),
                static_cast<unsigned long long>(s.clock_step_s), static_cast<unsigned long long>(s.speed_up),
                s.tls ? "TLS" : "plain HTTP");
    std::fflush(stdout);

    standin::Options options;
    options.tls = s.tls;
    options.rules = true;
    options.esi_rate = 100.0 * static_cast<double>(s.speed_up);
    options.zkill_rate = 10.0 * static_cast<double>(s.speed_up);
    auto child = fork_standin(options, s.pilots);
    if (!child) {
        std::fprintf(stderr, "%s\n", child.error().c_str());
        return 2;
    }

    char scratch_template[] = "/tmp/vigilor-soak-XXXXXX";
    if (!::mkdtemp(scratch_template)) {
        std::fprintf(stderr, "no scratch directory\n");
        stop_standin(*child);
        return 2;
    }
    const std::filesystem::path scratch = scratch_template;
    CurlHttpOptions curl;
    curl.follow_redirects = false;
    if (s.tls) {
        std::ofstream(scratch / "standin-ca.pem") << child->ca_pem;
        curl.ca_file = (scratch / "standin-ca.pem").string();
    }
    auto board = open_board(scratch);
    if (!board) {
        std::fprintf(stderr, "%s\n", board.error().c_str());
        stop_standin(*child);
        return 2;
    }

    set_diagnostic_sink(count_diagnostic);
    set_wall_clock(fast_clock);
    int outcome = 0;
    {
        const Endpoints ep{child->esi_base, child->zkill_base, "vigilor soak"};
        SchedulerLimits limits;
        limits.zkill.spacing = SchedulerClock::Duration(ZKILL_SPACING) / s.speed_up;
        auto pool = std::make_shared<DrainingPool>();
        LookupServices services;
        services.jobs = pool;
        services.endpoints = ep;
        services.http = std::make_shared<ScheduledHttpClient>(std::make_shared<CurlHttpClient>(curl), ep, limits);
        services.killmails = std::make_shared<KillmailCache>(s.killmails);
        Session session(services, pool, std::move(*board));
        session.frame();

        const std::size_t idle_threads = thread_count();
        const std::size_t idle_descriptors = descriptor_count();
        malloc_trim(0);
        const std::size_t idle_rss = resident_kb();
        const std::size_t idle_heap = heap_in_use_kb();

        std::mt19937_64 random(s.seed);
        std::vector<std::size_t> deck(s.pilots);
        std::iota(deck.begin(), deck.end(), std::size_t{1});
        std::uniform_int_distribution<std::size_t> size_of(50, 1500);
        // The table timed at the start and the end: the same 1,500 pilots.
        std::mt19937_64 table_random(s.seed ^ 0x5eed);
        std::vector<std::size_t> table_deck = deck;
        const std::string table_paste = local_of(table_random, table_deck, 1500);

        const auto t0 = Clock::now();
        std::uint64_t names = 0;
        auto measure = [&](Figures& f) {
            clock_lead_s += s.clock_step_s;
            if (!session.paste(table_paste)) return false;
            const FrameTimes frames = session.time_frames(s.frames);
            f = session.figures(idle_threads, idle_descriptors);
            f.frames = frames;
            return true;
        };
        Figures start, end;
        const std::uint64_t total = s.warmup + s.pastes;
        for (std::uint64_t n = 1; n <= total; ++n) {
            clock_lead_s += s.clock_step_s;
            const std::size_t size = size_of(random);
            names += size;
            if (!session.paste(local_of(random, deck, size))) {
                std::printf("paste %llu: the lookups did not drain within ten minutes\n",
                            static_cast<unsigned long long>(n));
                outcome = 2;
                break;
            }
            if (n % 100 == 0 || n == total) {
                const ResidentParts parts = resident_parts();
                std::printf("paste %5llu/%llu %7.0f s  rss %7.1f MB (brk %.1f, anon %.1f in %zu, files %.1f)  "
                            "heap %7.1f MB  threads %3zu  fds %3zu  store %zu  "
                            "killmails %zu  clock +%.1f h  diagnostics %llu\n",
                            static_cast<unsigned long long>(n), static_cast<unsigned long long>(total),
                            std::chrono::duration<double>(Clock::now() - t0).count(), mb(resident_kb()),
                            mb(parts.heap_kb), mb(parts.anonymous_kb), parts.anonymous_maps, mb(parts.files_kb),
                            mb(heap_in_use_kb()), thread_count(), descriptor_count(), session.board().store.size(),
                            services.killmails->size(), static_cast<double>(clock_lead_s.load()) / 3600.0,
                            static_cast<unsigned long long>(diagnostic_lines.load()));
                std::fflush(stdout);
            }
            if (n == s.warmup && !measure(start)) outcome = 2;
            if (outcome != 0) break;
        }
        if (outcome == 0 && !measure(end)) outcome = 2;
        if (outcome == 0) {
            std::printf("\n%llu pastes (%llu names) in %.0f s; %llu diagnostic lines (failed lookups)\n",
                        static_cast<unsigned long long>(total), static_cast<unsigned long long>(names),
                        std::chrono::duration<double>(Clock::now() - t0).count(),
                        static_cast<unsigned long long>(diagnostic_lines.load()));
            std::printf("%-28s %12s %12s %12s\n", "", "idle", "start", "end");
            print_row("heap in use (mallinfo2)", mb(idle_heap), mb(start.heap_kb), mb(end.heap_kb), "MB");
            print_row("resident memory", mb(idle_rss), mb(start.rss_kb), mb(end.rss_kb), "MB");
            print_row("resident after malloc_trim", mb(idle_rss), mb(start.rss_trimmed_kb), mb(end.rss_trimmed_kb), "MB");
            print_row("  main heap", 0, mb(start.parts.heap_kb), mb(end.parts.heap_kb), "MB");
            print_row("  other anonymous", 0, mb(start.parts.anonymous_kb), mb(end.parts.anonymous_kb), "MB");
            print_row("  mapped files", 0, mb(start.parts.files_kb), mb(end.parts.files_kb), "MB");
            print_row("  anonymous mappings", 0, static_cast<double>(start.parts.anonymous_maps),
                      static_cast<double>(end.parts.anonymous_maps), "");
            print_row("threads", static_cast<double>(idle_threads), static_cast<double>(start.threads),
                      static_cast<double>(end.threads), "");
            print_row("open descriptors", static_cast<double>(idle_descriptors), static_cast<double>(start.descriptors),
                      static_cast<double>(end.descriptors), "");
            print_row("frame median (1,500 rows)", 0, start.frames.median_ms, end.frames.median_ms, "ms");
            print_row("frame p99", 0, start.frames.p99_ms, end.frames.p99_ms, "ms");
            print_row("frame processor time median", 0, start.frames.cpu_median_ms, end.frames.cpu_median_ms, "ms");
            print_row("frame processor time p99", 0, start.frames.cpu_p99_ms, end.frames.cpu_p99_ms, "ms");
            print_row("pilots in the store", 0, static_cast<double>(start.store), static_cast<double>(end.store), "");
            print_row("killmails kept", 0, static_cast<double>(start.killmails), static_cast<double>(end.killmails), "");
            print_row("corporations/alliances", 0, static_cast<double>(start.corporations + start.alliances),
                      static_cast<double>(end.corporations + end.alliances), "");
            print_row("ship names", 0, static_cast<double>(start.ships), static_cast<double>(end.ships), "");
            const double ratio = static_cast<double>(end.rss_trimmed_kb) / static_cast<double>(start.rss_trimmed_kb);
            const bool memory_ok = ratio <= 1.10;
            const bool threads_ok = end.threads == idle_threads;
            const bool descriptors_ok = end.descriptors == idle_descriptors;
            std::printf("memory end/start %.3f (after malloc_trim; %.3f before): %s\n", ratio,
                        static_cast<double>(end.rss_kb) / static_cast<double>(start.rss_kb),
                        memory_ok ? "within 10%" : "GROWN");
            std::printf("threads %s, descriptors %s their idle counts\n", threads_ok ? "back to" : "NOT back to",
                        descriptors_ok ? "back to" : "NOT back to");
            if (!memory_ok || !threads_ok || !descriptors_ok) outcome = 1;
        }
        std::fflush(stdout);
    }
    set_wall_clock(nullptr);
    set_diagnostic_sink(nullptr);
    stop_standin(*child);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return outcome;
}

}  // namespace
}  // namespace vigilor

int main(int argc, char** argv) {
    vigilor::Settings settings;
    if (!vigilor::parse(argc, argv, settings)) return 2;
    return vigilor::run(settings);
}
