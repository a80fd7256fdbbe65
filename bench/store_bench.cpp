// Loading and saving "pilots.json" for large stores, against plain library parsing of the
// same text. Counters: file_MB (size of the file), MB/s over the file, and for the RSS
// benchmark the memory a load needs at its peak relative to the store it leaves behind
// (measured in a child process so earlier benchmarks do not blur the figures).
//
// Before and after a change to the load: bench/compare_store_load.sh runs two builds of this
// benchmark in turns and prints the medians of load time, parse time and peak memory.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "core/store/atomic_file.hpp"
#include "core/lookup/json_read.hpp"
#include "core/store/pilot_read.hpp"
#include "core/store/store_files.hpp"

using namespace vigilor;

namespace {

struct Rng {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    uint64_t next() { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; }
    uint64_t below(uint64_t n) { return next() % n; }
};

std::string word(Rng& rng, size_t min_len, size_t max_len) {
    static constexpr char LOWER[] = "abcdefghijklmnopqrstuvwxyz";
    std::string w(1, static_cast<char>('A' + rng.below(26)));
    const size_t len = min_len + rng.below(max_len - min_len + 1);
    while (w.size() < len) w += LOWER[rng.below(26)];
    return w;
}

Pilot realistic_pilot(Rng& rng, size_t i) {
    static constexpr std::array<std::pair<uint64_t, const char*>, 8> SHIPS = {{
        {587, "Rifter"}, {11176, "Crow"}, {17738, "Machariel"}, {22456, "Sabre"},
        {29984, "Tengu"}, {11377, "Nemesis"}, {33468, "Astero"}, {12005, "Ishtar"}}};
    Pilot p;
    p.name = word(rng, 3, 10) + " " + word(rng, 4, 12) + " " + std::to_string(i);
    p.eve_id = 2110000000 + rng.below(100000000);
    p.corp_id = 98000000 + rng.below(1000000);
    p.corp_ticker = word(rng, 3, 5);
    p.corp_name = word(rng, 5, 12) + " " + word(rng, 4, 10);
    if (rng.below(2)) {
        p.alliance_name = word(rng, 5, 12) + " " + word(rng, 5, 12);
        p.alliance_ticker = word(rng, 3, 5);
        p.alliance_id = 99000000 + rng.below(100000);
    }
    p.syncd = true;
    p.last_sync = {1765000000 + rng.below(1000000), static_cast<uint32_t>(rng.below(1000000000))};
    p.is_cyno = rng.below(20) == 0;
    p.kills = rng.below(20000);
    p.losses = rng.below(2000);
    p.danger_ratio = static_cast<uint8_t>(rng.below(101));
    p.last_seen = {1765000000 + rng.below(1000000), static_cast<uint32_t>(rng.below(1000000000))};
    if (rng.below(2)) p.last_seen_old = Timestamp{1764000000 + rng.below(1000000), 123456789};
    if (i % 10 == 0) {
        p.standing = std::vector<StandingEntry>{
            {StandingKind::Personal, StandingLevel::Bad, Visibility::Visible},
            {StandingKind::Corporation, StandingLevel::DarkBlue, Visibility::Ignored}};
    }
    p.gang_size = rng.below(30);
    p.gang_ratio = static_cast<uint8_t>(rng.below(101));
    for (int s = 0; s < 5; ++s) {
        const auto& [id, name] = SHIPS[rng.below(SHIPS.size())];
        p.recent_ships.push_back({id, name});
    }
    return p;
}

PilotMap realistic_store(size_t count) {
    Rng rng;
    PilotMap store;
    for (size_t i = 0; i < count; ++i) {
        Pilot p = realistic_pilot(rng, i);
        std::string name = p.name;
        store.emplace(std::move(name), make_handle(std::move(p)));
    }
    return store;
}

// One data directory per store size, holding that store's pilots.json; removed at exit.
const std::filesystem::path& data_dir(size_t count) {
    static std::map<size_t, std::filesystem::path> dirs;
    auto it = dirs.find(count);
    if (it != dirs.end()) return it->second;
    std::string tmpl = (std::filesystem::temp_directory_path() / "vigilor-bench-XXXXXX").string();
    std::filesystem::path dir = ::mkdtemp(tmpl.data());
    if (!save_pilots(dir, realistic_store(count))) std::abort();
    static struct Cleanup {
        ~Cleanup() {
            for (const auto& [n, d] : dirs) std::filesystem::remove_all(d);
        }
    } cleanup;
    return dirs.emplace(count, dir).first->second;
}

std::string pilots_file_text(size_t count) {
    return std::string(read_whole_file(data_dir(count) / PILOTS_FILE).text());
}

void set_file_counters(benchmark::State& state, size_t bytes) {
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_LoadPilots(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    const auto& dir = data_dir(count);
    for (auto _ : state) {
        PilotMap store = load_pilots(dir);
        if (store.size() != count) state.SkipWithError("store lost pilots");
        benchmark::DoNotOptimize(store);
    }
    set_file_counters(state, std::filesystem::file_size(dir / PILOTS_FILE));
}

void BM_SavePilots(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    const PilotMap store = realistic_store(count);
    const auto& dir = data_dir(count);
    for (auto _ : state) {
        if (!save_pilots(dir, store)) state.SkipWithError("save failed");
    }
    set_file_counters(state, std::filesystem::file_size(dir / PILOTS_FILE));
}

// The text parsed into pilot records only: no file, no handles.
void BM_ParsePilotsText(benchmark::State& state) {
    const std::string text = pilots_file_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(parse_pilots(text));
    set_file_counters(state, text.size());
}

// The two readers behind parse_pilots on their own: the quick one, which reads every file our
// writer makes, and the pull reader, which judges whatever the quick one gives up on.
void BM_QuickReadPilotsText(benchmark::State& state) {
    const std::string text = pilots_file_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        size_t count = 0;
        if (!pilot_read::read_quick(text, [&](Pilot&&) { ++count; }, [](size_t) {})) state.SkipWithError("gave up");
        benchmark::DoNotOptimize(count);
    }
    set_file_counters(state, text.size());
}

void BM_PullReadPilotsText(benchmark::State& state) {
    const std::string text = pilots_file_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        size_t count = 0;
        if (!pilot_read::read_pull(text, [&](Pilot&&) { ++count; })) state.SkipWithError("refused");
        benchmark::DoNotOptimize(count);
    }
    set_file_counters(state, text.size());
}

// The library's own parser building its document tree, for comparison.
void BM_LibraryParse(benchmark::State& state) {
    const std::string text = pilots_file_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    set_file_counters(state, text.size());
}

// The strict document reader used for service answers, on the same text.
void BM_StrictDomParse(benchmark::State& state) {
    const std::string text = pilots_file_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(json::parse_strict(text));
    set_file_counters(state, text.size());
}

// A "VmRSS" or "VmHWM" (peak) line of /proc/self/status, in kB.
long status_kb(const char* field) {
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t len = std::strlen(field);
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, field, len) == 0 && line[len] == ':') kb = std::atol(line + len + 1);
        }
        std::fclose(f);
    }
    return kb;
}

// Starts a new peak: the child otherwise inherits the parent's high-water mark.
void reset_peak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// In a child process: resident memory at the load's peak and after it, above the start.
void BM_LoadPilotsMemory(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    const auto& dir = data_dir(count);
    std::array<long, 3> kb{};  // start, after load, peak
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) return state.SkipWithError("pipe");
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::array<long, 3> m{};
            ::malloc_trim(0);  // hand back what earlier benchmarks freed, or the load reuses it unseen
            reset_peak();
            m[0] = status_kb("VmRSS");
            const PilotMap store = load_pilots(dir);
            m[1] = status_kb("VmRSS");
            m[2] = status_kb("VmHWM");
            if (::write(fds[1], m.data(), sizeof m) != sizeof m) ::_exit(1);
            ::_exit(store.size() == count ? 0 : 1);
        }
        ::close(fds[1]);
        const bool got = ::read(fds[0], kb.data(), sizeof kb) == sizeof kb;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!got || status != 0) return state.SkipWithError("child failed");
    }
    const double store_mb = static_cast<double>(kb[1] - kb[0]) / 1024;
    const double peak_mb = static_cast<double>(kb[2] - kb[0]) / 1024;
    state.counters["store_MB"] = store_mb;
    state.counters["peak_MB"] = peak_mb;
    state.counters["peak_over_store"] = peak_mb / store_mb;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(dir / PILOTS_FILE)) / 1e6;
}

}  // namespace

BENCHMARK(BM_LoadPilotsMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPilots)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePilots)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePilotsText)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickReadPilotsText)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PullReadPilotsText)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryParse)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrictDomParse)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
