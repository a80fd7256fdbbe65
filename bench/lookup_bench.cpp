// Dispatch of 500 (and, for comparison, 50) new pilots against local TLS stand-ins for ESI and zKillboard that
// answer every request after 20 ms, multi-threaded, until every pilot is synchronised.
// Reports the time against the floor (the longest chain of sequential requests times the
// latency), the requests served and the TLS handshakes made.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "core/dispatch.hpp"
#include "platform/curl_http.hpp"
#include "platform/job_pool.hpp"
#include "support/counting_runner.hpp"
#include "support/stand_in.hpp"
#include "support/test_ca.hpp"

namespace {

using namespace vigilor;
using testing::StandIn;

constexpr auto LATENCY = std::chrono::milliseconds(20);
// Names, then per pilot: statistics, corporation, alliance, losses, 5 killmails, kills,
// 5 killmails, 3 ship types; each step waits for the one before.
constexpr int CHAIN = 1 + (1 + 1 + 1 + 1 + 5 + 1 + 5 + 3);

uint64_t id_of(const httplib::Request& req, int match = 1) { return std::stoull(req.matches[match].str()); }

void json_answer(httplib::Response& res, const std::string& body) { res.set_content(body, "application/json"); }

void serve_esi(StandIn& esi) {
    esi.post("/universe/ids/", [](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json characters = nlohmann::json::array();
        for (const auto& name : nlohmann::json::parse(req.body))
            characters.push_back({{"id", std::stoull(name.get<std::string>().substr(6))}, {"name", name}});
        json_answer(res, nlohmann::json{{"characters", characters}}.dump());
    });
    esi.get(R"(/(corporations|alliances)/(\d+)/)", [](const httplib::Request& req, httplib::Response& res) {
        json_answer(res, R"({"name":"Group )" + req.matches[2].str() + R"(","ticker":"G"})");
    });
    esi.get(R"(/killmails/(\d+)/(\w+)/)", [](const httplib::Request& req, httplib::Response& res) {
        const uint64_t mail = id_of(req);
        if (mail < 1'000'000) {  // a loss
            json_answer(res, R"({"victim":{"items":[{"item_type_id":2046},{"item_type_id":3841}]},"attackers":[]})");
            return;
        }
        const uint64_t pilot = (mail - 1'000'000) / 10;
        const uint64_t ship = 10'000 + pilot * 3 + (mail % 10) % 3;
        json_answer(res, R"({"victim":{"items":[]},"attackers":[{"character_id":)" + std::to_string(pilot) +
                             R"(,"ship_type_id":)" + std::to_string(ship) + R"(},{"ship_type_id":1}]})");
    });
    esi.get(R"(/universe/types/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        json_answer(res, R"({"name":"Ship )" + req.matches[1].str() + "\"}");
    });
}

std::string refs(uint64_t first) {
    std::string out = "[";
    for (uint64_t k = 0; k < 5; ++k)
        out += (k ? "," : "") + std::string(R"({"killmail_id":)") + std::to_string(first + k) +
               R"(,"zkb":{"hash":"0123456789abcdef0123456789abcdef01234567"}})";
    return out + "]";
}

void serve_zkill(StandIn& zkill) {
    zkill.get(R"(/api/stats/characterID/(\d+)/)", [](const httplib::Request& req, httplib::Response& res) {
        const std::string id = std::to_string(id_of(req));
        json_answer(res, R"({"shipsDestroyed":50,"shipsLost":5,"dangerRatio":90,"gangRatio":20,"avgGangSize":3.5,)"
                         R"("info":{"corporationID":2)" + id + R"(,"allianceID":3)" + id + "}}");
    });
    zkill.get(R"(/api/losses/characterID/(\d+)/)", [](const httplib::Request& req, httplib::Response& res) {
        json_answer(res, refs(id_of(req) * 10));
    });
    zkill.get(R"(/api/kills/characterID/(\d+)/)", [](const httplib::Request& req, httplib::Response& res) {
        json_answer(res, refs(1'000'000 + id_of(req) * 10));
    });
}

void BM_DispatchNewPilots(benchmark::State& state) {
    const auto pilot_count = static_cast<int>(state.range(0));
    const std::string& ca = testing::test_certificates().ca_file;
    if (ca.empty()) {
        state.SkipWithError("openssl could not make the test certificate authority");
        return;
    }
    StandIn esi(StandIn::Scheme::Https, 512);
    StandIn zkill(StandIn::Scheme::Https, 512);
    serve_esi(esi);
    serve_zkill(zkill);
    esi.set_latency(LATENCY);
    zkill.set_latency(LATENCY);
    if (!esi.start() || !zkill.start()) {
        state.SkipWithError("stand-ins did not start");
        return;
    }
    auto http = std::make_shared<CurlHttpClient>(CurlHttpOptions{3000, 10, ca});
    std::size_t synced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto jobs = std::make_shared<testing::CountingRunner>(std::make_shared<JobPool>());
        LookupServices services{http, jobs, Endpoints{esi.base(), zkill.base(), "bench"}};
        DispatchInputs inputs{{}, make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                              make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};
        for (int i = 1; i <= pilot_count; ++i) inputs.pilots.push_back(make_handle(new_pilot("Pilot " + std::to_string(i))));
        auto pilots = inputs.pilots;
        state.ResumeTiming();

        start_lookups(services, std::move(inputs));
        jobs->wait_idle(std::chrono::minutes(5));

        state.PauseTiming();
        for (const auto& p : pilots) {
            const Pilot pilot = p->snapshot();
            if (pilot.syncd && pilot.recent_ships.size() == 5 && pilot.alliance_name) ++synced;
        }
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["complete_pilots"] = static_cast<double>(synced) / runs;
    state.counters["floor_ms"] = CHAIN * static_cast<double>(LATENCY.count());
    state.counters["requests"] = static_cast<double>(esi.request_count() + zkill.request_count()) / runs;
    state.counters["tls_handshakes"] = static_cast<double>(http->connections_opened()) / runs;
}
BENCHMARK(BM_DispatchNewPilots)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
