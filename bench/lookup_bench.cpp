// Large pastes against the stand-in that enforces the services' rules (zKillboard 10
// requests a second, ESI 100 a second and its error budget, TLS) as a distant player sees
// it (a round trip for every answer, two more for every new connection), through the
// program's own stack: dispatch, job pool, request scheduler with its default limits, curl
// without redirects of its own, and the killmails kept for the run.
//
// BM_PasteWithinRules (pilots, round trip in ms): the time from the paste of N new pilots
// until every row has its corporation and alliance ids, until every row shows their names
// (also counted from the moment the ids were in), until every pilot shows statistics (also
// as a ratio to N requests at zKillboard's rate) and until every pilot is fully refreshed,
// each against the floor the rates allow (the requests needed of the slower service divided
// by its rate), with the requests per pilot, the connections per request, the most
// connections open at once per service and the 429 and 420 answers received.
//
// BM_RequestsPerPilot: requests per pilot for a first refresh and for a second refresh two
// hours later, with and without the killmail cache and killmails embedded in the lists.
// Only counts matter there, so the stand-in answers at once and without limits.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "core/lookup/dispatch.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "platform/curl_http.hpp"
#include "platform/job_pool.hpp"
#include "platform/scheduler.hpp"
#include "server.hpp"
#include "support/counting_runner.hpp"

namespace {

using namespace vigilor;
using Clock = std::chrono::steady_clock;

constexpr double ZKILL_RATE = 10.0;
constexpr double ESI_RATE = 100.0;
// Per pilot of the generated data set: statistics (one request once the route's redirect is
// known), losses, kills.
constexpr double ZKILL_STATS_PER_PILOT = 1.0;
constexpr double ZKILL_PER_PILOT = 3.0;

struct Rig {
    std::unique_ptr<standin::Standin> stand_in;
    std::string ca_path;
    LookupServices services;
    std::shared_ptr<testing::CountingRunner> jobs;

    ~Rig() {
        if (!ca_path.empty()) std::filesystem::remove(ca_path);
    }
};

// Starts the stand-in and the lookup stack; an error text when either failed.
std::string start(Rig& rig, standin::Options options, std::size_t pilots, bool keep_killmails,
                  SchedulerLimits limits = {}) {
    auto started = standin::Standin::start(options, standin::generate_dataset(pilots));
    if (!started) return started.error();
    rig.stand_in = std::move(started.value());
    CurlHttpOptions curl;
    curl.follow_redirects = false;
    if (options.tls) {
        rig.ca_path = (std::filesystem::temp_directory_path() /
                       ("lookup-bench-ca-" + std::to_string(::getpid()) + ".pem")).string();
        std::ofstream(rig.ca_path) << rig.stand_in->ca_pem();
        curl.ca_file = rig.ca_path;
    }
    const Endpoints ep{rig.stand_in->esi_base(), rig.stand_in->zkill_base(), "vigilor bench"};
    rig.jobs = std::make_shared<testing::CountingRunner>(std::make_shared<JobPool>());
    rig.services = LookupServices{
        std::make_shared<ScheduledHttpClient>(std::make_shared<CurlHttpClient>(curl), ep, limits), rig.jobs, ep,
        keep_killmails ? std::make_shared<KillmailCache>() : nullptr};
    return {};
}

DispatchInputs paste_of(const std::vector<PilotHandle>& pilots) {
    return DispatchInputs{pilots, make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                          make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};
}

std::vector<PilotHandle> new_pilots(std::size_t n) {
    std::vector<PilotHandle> pilots;
    char name[32];
    for (std::size_t i = 1; i <= n; ++i) {
        std::snprintf(name, sizeof name, "Pilot %05zu", i);
        pilots.push_back(make_handle(new_pilot(name)));
    }
    return pilots;
}

bool all_synchronised(const std::vector<PilotHandle>& pilots) {
    for (const auto& p : pilots)
        if (!p->read()->syncd) return false;
    return true;
}

// Every row has its corporation's id (and its alliance's, when it has one).
bool all_have_groups(const std::vector<PilotHandle>& pilots) {
    for (const auto& handle : pilots)
        if (handle->read()->corp_id == 0) return false;
    return true;
}

// Every row shows its corporation, and its alliance when it has one.
bool all_affiliated(const std::vector<PilotHandle>& pilots) {
    for (const auto& handle : pilots) {
        auto p = handle->read();
        if (!p->corp_name || (p->alliance_id != 0 && !p->alliance_name)) return false;
    }
    return true;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void BM_PasteWithinRules(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    standin::Options options;
    options.rules = true;
    options.round_trip_ms = static_cast<int>(state.range(1));
    Rig rig;
    if (auto error = start(rig, options, n, true); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double affiliated_s = 0, named_s = 0, stats_s = 0, full_s = 0;
    std::size_t complete = 0;
    for (auto _ : state) {
        const auto pilots = new_pilots(n);
        const auto t0 = Clock::now();
        start_lookups(rig.services, paste_of(pilots));
        named_s = -1;
        affiliated_s = -1;
        for (;;) {
            if (affiliated_s < 0 && all_have_groups(pilots)) affiliated_s = seconds_since(t0);
            if (named_s < 0 && all_affiliated(pilots)) named_s = seconds_since(t0);
            if (all_synchronised(pilots)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stats_s = seconds_since(t0);
        if (named_s < 0) {
            while (!all_affiliated(pilots) && seconds_since(t0) < 3600)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            named_s = seconds_since(t0);
        }
        rig.jobs->wait_idle(std::chrono::hours(1));
        full_s = seconds_since(t0);
        for (const auto& p : pilots) complete += p->read()->recent_ships.size() == 5;
    }
    const auto& c = rig.stand_in->counters();
    const double nd = static_cast<double>(n);
    const double stats_floor = ZKILL_STATS_PER_PILOT * nd / ZKILL_RATE;
    const double full_floor = std::max(ZKILL_PER_PILOT * nd / ZKILL_RATE, static_cast<double>(c.esi.load()) / ESI_RATE);
    state.counters["affiliated_s"] = affiliated_s;
    state.counters["named_s"] = named_s;
    state.counters["named_after_ids_s"] = named_s - affiliated_s;
    state.counters["stats_s"] = stats_s;
    state.counters["stats_floor_s"] = stats_floor;
    state.counters["stats_x_floor"] = stats_s / stats_floor;
    state.counters["full_s"] = full_s;
    state.counters["full_floor_s"] = full_floor;
    state.counters["full_x_floor"] = full_s / full_floor;
    state.counters["complete_pilots"] = static_cast<double>(complete);
    state.counters["requests"] = static_cast<double>(c.requests.load());
    state.counters["esi"] = static_cast<double>(c.esi.load());
    state.counters["zkill"] = static_cast<double>(c.zkill.load());
    state.counters["esi_per_pilot"] = static_cast<double>(c.esi.load()) / nd;
    state.counters["zkill_per_pilot"] = static_cast<double>(c.zkill.load()) / nd;
    state.counters["answers_429"] = static_cast<double>(c.status_429.load());
    state.counters["answers_420"] = static_cast<double>(c.status_420.load());
    state.counters["tls_handshakes"] = static_cast<double>(c.tls_handshakes.load());
    state.counters["connections"] = static_cast<double>(c.connections.load());
    state.counters["connections_per_request"] =
        static_cast<double>(c.connections.load()) / static_cast<double>(std::max<std::uint64_t>(1, c.requests.load()));
    state.counters["peak_open_esi"] = static_cast<double>(rig.stand_in->esi_connections().peak_open);
    state.counters["peak_open_zkill"] = static_cast<double>(rig.stand_in->zkill_connections().peak_open);
}
BENCHMARK(BM_PasteWithinRules)
    ->ArgNames({"pilots", "rtt_ms"})
    ->Args({300, 20})
    ->Args({300, 100})
    ->Args({1500, 20})
    ->Args({1500, 100})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// Arguments: keep killmails for the run (0/1), killmails embedded in zKillboard's lists (0/1).
void BM_RequestsPerPilot(benchmark::State& state) {
    constexpr std::size_t n = 300;
    const bool keep = state.range(0) != 0;
    standin::Options options;
    options.embed_killmails = state.range(1) != 0;
    SchedulerLimits limits;
    limits.zkill.spacing = {};
    Rig rig;
    if (auto error = start(rig, options, n, keep, limits); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto& c = rig.stand_in->counters();
    double first_esi = 0, first_zkill = 0, second_esi = 0, second_zkill = 0;
    for (auto _ : state) {
        const auto pilots = new_pilots(n);
        const std::uint64_t esi0 = c.esi.load(), zkill0 = c.zkill.load();
        start_lookups(rig.services, paste_of(pilots));
        rig.jobs->wait_idle(std::chrono::minutes(10));
        const std::uint64_t esi1 = c.esi.load(), zkill1 = c.zkill.load();
        for (const auto& p : pilots) p->write()->last_sync.secs -= 7200;  // two hours later
        start_lookups(rig.services, paste_of(pilots));
        rig.jobs->wait_idle(std::chrono::minutes(10));
        // The paste's names request is left out: it is one per paste, not per pilot.
        first_esi = static_cast<double>(esi1 - esi0 - 1) / n;
        first_zkill = static_cast<double>(zkill1 - zkill0) / n;
        second_esi = static_cast<double>(c.esi.load() - esi1 - 1) / n;
        second_zkill = static_cast<double>(c.zkill.load() - zkill1) / n;
    }
    state.counters["first_esi_per_pilot"] = first_esi;
    state.counters["first_zkill_per_pilot"] = first_zkill;
    state.counters["second_esi_per_pilot"] = second_esi;
    state.counters["second_zkill_per_pilot"] = second_zkill;
}
BENCHMARK(BM_RequestsPerPilot)
    ->ArgNames({"keep", "embed"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
