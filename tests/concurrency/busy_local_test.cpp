// A big Local in a fight, against the stand-in with the services' rules (each ESI route group
// allows bursts of 20 at 100 a second; every refusal spends the error budget): its
// corporations and alliances are named at the pace ESI allows without one refusal, its
// refreshes crowd the job pool at zKillboard's pace, then the same Local copied again with
// newcomers: their names and affiliations go to ESI at once, ahead of every refresh waiting.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/lookup/dispatch.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "platform/curl_http.hpp"
#include "platform/job_pool.hpp"
#include "platform/scheduler.hpp"
#include "server.hpp"
#include "support/counting_runner.hpp"

namespace vigilor {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t LOCAL = 1550;  // 156 corporations, 42 alliances
constexpr std::size_t NEWCOMERS = 50;

// What left for the network, and when; once abandoned, every request fails at once (the end
// of the test, while a thousand refreshes still wait).
class Recorder final : public HttpClient {
public:
    struct Sent {
        Clock::time_point at;
        std::string url;
        std::string body;
    };
    explicit Recorder(std::shared_ptr<HttpClient> inner) : inner_(std::move(inner)) {}
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override {
        if (abandoned_) return Err{HttpError{HttpError::Kind::Request, "abandoned"}};
        {
            std::lock_guard lock(mutex_);
            sent_.push_back({Clock::now(), request.url, request.body});
        }
        return inner_->send(request);
    }
    void abandon() { abandoned_ = true; }
    // The first request after `since` to an address containing `path` whose body holds `needle`.
    std::optional<Clock::time_point> first(Clock::time_point since, const std::string& path,
                                           const std::string& needle) const {
        std::lock_guard lock(mutex_);
        for (const Sent& s : sent_)
            if (s.at >= since && s.url.find(path) != std::string::npos && s.body.find(needle) != std::string::npos)
                return s.at;
        return std::nullopt;
    }

private:
    std::shared_ptr<HttpClient> inner_;
    std::atomic<bool> abandoned_{false};
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
};

// The steady clock, until hurried: then the scheduler's time runs a thousand times faster, so
// that the requests still waiting for their turn at zKillboard's pace are let go quickly.
class HurriedClock final : public SchedulerClock {
public:
    TimePoint now() const override {
        const TimePoint real = std::chrono::steady_clock::now();
        if (!hurried_) return real;
        const TimePoint since = since_;
        return since + (real - since) * SPEED;
    }
    void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) const override {
        if (!hurried_) {
            cv.wait_until(lock, deadline);
            return;
        }
        const TimePoint since = since_;
        const TimePoint real = deadline <= since ? since : since + (deadline - since) / SPEED;
        cv.wait_until(lock, std::min(real, std::chrono::steady_clock::now() + 10ms));
    }
    void hurry() {
        since_ = std::chrono::steady_clock::now();
        hurried_ = true;
    }

private:
    static constexpr int SPEED = 1000;
    std::atomic<bool> hurried_{false};
    std::atomic<TimePoint> since_{};
};

std::string pilot_name(std::size_t i) {
    char name[32];
    std::snprintf(name, sizeof name, "Pilot %05zu", i);
    return name;
}

bool groups_known(const std::vector<PilotHandle>& pilots) {
    return std::all_of(pilots.begin(), pilots.end(), [](const PilotHandle& handle) {
        const auto p = handle->read();
        return p->corp_name && p->corp_ticker && (p->alliance_id == 0 || (p->alliance_name && p->alliance_ticker));
    });
}

// Waits up to `bound` for `condition`; the seconds it took, or nothing.
template <typename Condition>
std::optional<double> seconds_until(Clock::time_point since, std::chrono::seconds bound, Condition condition) {
    while (Clock::now() - since < bound) {
        if (condition()) return std::chrono::duration<double>(Clock::now() - since).count();
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

TEST(BusyLocal, GroupsNamedWithoutARefusalThenNewcomersGoToEsiAheadOfAThousandRefreshes) {
    standin::Options options;
    options.tls = false;
    options.rules = true;
    options.latency_ms = 20;
    if (const char* log = std::getenv("VIGILOR_BUSY_LOG")) options.log_path = log;
    auto started = standin::Standin::start(options, standin::generate_dataset(LOCAL + NEWCOMERS));
    ASSERT_TRUE(started) << started.error();
    auto& stand_in = *started.value();

    const Endpoints ep{stand_in.esi_base(), stand_in.zkill_base(), "vigilor test"};
    CurlHttpOptions curl;
    curl.follow_redirects = false;
    auto recorder = std::make_shared<Recorder>(std::make_shared<CurlHttpClient>(curl));
    auto clock = std::make_shared<HurriedClock>();
    auto jobs = std::make_shared<testing::CountingRunner>(std::make_shared<JobPool>());
    auto scheduler = std::make_shared<ScheduledHttpClient>(recorder, ep, SchedulerLimits{}, clock);
    LookupServices services{scheduler, jobs, ep, std::make_shared<KillmailCache>()};
    auto inputs = [&](std::vector<PilotHandle> pilots) {
        return DispatchInputs{std::move(pilots), make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                              make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};
    };
    std::vector<PilotHandle> local;
    for (std::size_t i = 1; i <= LOCAL; ++i) local.push_back(make_handle(new_pilot(pilot_name(i))));

    ::testing::internal::CaptureStdout();
    const auto first_paste = Clock::now();
    start_lookups(services, inputs(local));
    const auto all_named = seconds_until(first_paste, 60s, [&] { return groups_known(local); });
    const auto refused_first = stand_in.counters().status_429.load();
    const int errors_left_first = stand_in.counters().lowest_errors_left.load();
    // The refreshes crowd the pool, blocked in zKillboard's lane.
    const auto crowded = seconds_until(first_paste, 60s, [&] { return scheduler->waiting(Service::Zkill) > 100; });

    // The same Local copied again: fifty have left, fifty have come.
    std::vector<PilotHandle> newcomers;
    for (std::size_t i = LOCAL + 1; i <= LOCAL + NEWCOMERS; ++i) newcomers.push_back(make_handle(new_pilot(pilot_name(i))));
    std::vector<PilotHandle> second(local.begin() + NEWCOMERS, local.end());
    second.insert(second.end(), newcomers.begin(), newcomers.end());
    const auto pasted = Clock::now();
    start_lookups(services, inputs(second));

    const auto known_after = seconds_until(pasted, 30s, [&] { return groups_known(newcomers); });
    const auto named = recorder->first(pasted, "/universe/ids/", pilot_name(LOCAL + 1));
    const auto first_id = std::to_string(newcomers.front()->read()->eve_id);
    const auto affiliated = recorder->first(pasted, "/characters/affiliation/", first_id);
    const std::size_t zkill_waiting = scheduler->waiting(Service::Zkill);

    // Let the refreshes still waiting go, quickly and without the network: the pilots not yet
    // taken leave the line, those taken meet a failing network at a hurried pace.
    recorder->abandon();
    clock->hurry();
    while (services.memory->statistics_line.take()) {}
    const auto hurried = Clock::now();
    const bool idle = jobs->wait_idle(std::chrono::minutes(3));
    std::fprintf(stderr, "idle after %.1f s\n", std::chrono::duration<double>(Clock::now() - hurried).count());
    ::testing::internal::GetCapturedStdout();
    stand_in.stop();

    std::printf("first paste of %zu: every corporation and alliance named after %.3f s, %llu refused (429), "
                "fewest errors left %d\n", LOCAL, all_named.value_or(-1.0),
                static_cast<unsigned long long>(refused_first), errors_left_first);
    ASSERT_TRUE(all_named) << "the Local's corporations and alliances were not all named within 60 s";
    EXPECT_EQ(refused_first, 0u) << "ESI refused requests the pacing should have kept back";
    EXPECT_GT(errors_left_first, 80);
    ASSERT_TRUE(crowded) << "the refreshes never crowded zKillboard's lane";
    ASSERT_TRUE(named) << "the newcomers' names were never sent";
    ASSERT_TRUE(affiliated) << "the newcomers' affiliations were never asked";
    ASSERT_TRUE(known_after) << "the newcomers' corporations and alliances were not known within 30 s";
    const auto seconds = [&](Clock::time_point at) { return std::chrono::duration<double>(at - pasted).count(); };
    std::printf("second paste with %zu newcomers, %zu requests waiting for zKillboard: names sent after %.3f s, "
                "affiliations after %.3f s, corporations and alliances known after %.3f s\n",
                NEWCOMERS, zkill_waiting, seconds(*named), seconds(*affiliated), *known_after);
    EXPECT_GT(zkill_waiting, 100u);  // the pool was crowded indeed
    EXPECT_LT(seconds(*named), 0.5);
    EXPECT_LT(seconds(*affiliated), 2.0);
    EXPECT_EQ(stand_in.counters().status_429.load(), 0u);
    EXPECT_GT(stand_in.counters().lowest_errors_left.load(), 80);
    EXPECT_TRUE(idle);
}

}  // namespace
}  // namespace vigilor
