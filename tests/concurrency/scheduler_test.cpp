// The request scheduler against a fake service that records when each exchange started
// and how many ran at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/scheduler.hpp"

using namespace vigilor;
using namespace std::chrono_literals;

namespace {

using TimePoint = SchedulerClock::TimePoint;
using Answer = Result<HttpResponse, HttpError>;

// The client sorts requests into its two lanes by these base addresses. The ESI base carries a
// path, so a route group's name is the first path segment after "/latest/". Hosts such as
// other.test match neither base.
const Endpoints ENDPOINTS{"https://esi.test/latest", "https://zkill.test", "agent"};

// The steady clock running `speed` times faster, so that pauses of seconds pass quickly.
class FastClock final : public SchedulerClock {
public:
    // A speed of 1 gives real time. At higher speeds a thread scheduling delay is magnified too:
    // at 20, a real delay of 1 ms looks like 20 ms in the recorded starts.
    explicit FastClock(int speed) : speed_(speed) {}
    // Only the time since origin_ is stretched: at speed 20, 50 ms of real time after the origin
    // read as one second after it.
    TimePoint now() const override { return origin_ + (std::chrono::steady_clock::now() - origin_) * speed_; }
    // There is no predicate here, so the wait can also end by a notification or spuriously. The
    // caller has to look at its condition and the time again.
    void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) const override {
        // The inverse of now(): at speed 20 a deadline 8 s after the origin is waited for until
        // 0.4 s of real time after it. The division truncates, so the wake-up can fall a few ticks
        // short of the deadline.
        cv.wait_until(lock, origin_ + (deadline - origin_) / speed_);
    }

private:
    // Each clock has its own origin, so time points of two FastClocks must not be compared. The
    // service and the client under test therefore share one clock.
    const TimePoint origin_ = std::chrono::steady_clock::now();
    const int speed_;
};

// The start is in the time of the service's clock, so gaps between exchanges compare directly with
// the scheduler's pauses, whatever the speed.
struct Exchange {
    HttpRequest request;
    TimePoint start;
};

// Answers through `handler` (given the request and the number of earlier exchanges), each
// exchange lasting `hold` of real time.
class FakeService final : public HttpClient {
public:
    using Handler = std::function<Answer(const HttpRequest&, std::size_t)>;
    FakeService(std::shared_ptr<const SchedulerClock> clock, Handler handler,
                std::chrono::milliseconds hold = 0ms)
        : clock_(std::move(clock)), handler_(std::move(handler)), hold_(hold) {}

    // Called from many threads at once. The request is recorded and counted first, then held and
    // answered, and the count drops only after the handler has returned, so a handler that blocks
    // keeps its place in flight.
    Answer send(const HttpRequest& request) override {
        std::size_t index = 0;
        {
            // The index, the start and the count are taken under one lock. Because the clock is
            // read inside it, exchanges_ stays in order of start, which the tests rely on when
            // they subtract neighbouring entries.
            std::scoped_lock lock(mutex_);
            index = exchanges_.size();
            exchanges_.push_back({request, clock_->now()});
            most_in_flight_ = std::max(most_in_flight_, ++in_flight_);
        }
        // The hold and the handler run without the lock, or exchanges could never overlap. The
        // handler may thus run on several threads at once and has to guard whatever it changes.
        std::this_thread::sleep_for(hold_);
        Answer answer = handler_(request, index);
        std::scoped_lock lock(mutex_);
        --in_flight_;
        return answer;
    }
    // Returns a copy made under the lock, so a test can go through it without holding up exchanges
    // still running.
    std::vector<Exchange> exchanges() const { std::scoped_lock lock(mutex_); return exchanges_; }
    std::size_t most_in_flight() const { std::scoped_lock lock(mutex_); return most_in_flight_; }

private:
    const std::shared_ptr<const SchedulerClock> clock_;
    const Handler handler_;
    const std::chrono::milliseconds hold_;
    mutable std::mutex mutex_;
    std::vector<Exchange> exchanges_;
    std::size_t in_flight_ = 0;
    std::size_t most_in_flight_ = 0;
};

Answer reply(long status, std::vector<std::pair<std::string, std::string>> headers = {},
             std::string body = "ok") {
    return HttpResponse{status, std::move(headers), std::move(body)};
}

// The default priority is that of details, so requests built without one wait behind names,
// statistics and lists.
HttpRequest get(std::string url, int priority = PRIORITY_DETAILS) {
    return HttpRequest{"GET", std::move(url), {}, {}, priority};
}

// Measured in the clock's time, not real time. The result is negative if b comes before a.
double seconds_between(TimePoint a, TimePoint b) { return std::chrono::duration<double>(b - a).count(); }

// Fast limits with no spacing; tests set what they look at.
SchedulerLimits quick_limits() {
    // Only zKillboard's spacing is cleared, so that a measured gap comes from a pause and not from
    // pacing. The other limits keep their defaults until a test sets them.
    SchedulerLimits limits;
    limits.zkill.spacing = 0ms;
    return limits;
}

// The members are initialised in the order they are declared, and service and client are both
// built from clock, so clock has to stay first and client last. At the default speed of 20, pauses
// adding up to 7 s pass in 0.35 s.
struct Rig {
    Rig(SchedulerLimits limits, FakeService::Handler handler, std::chrono::milliseconds hold = 0ms,
        int speed = 20)
        : clock(std::make_shared<FastClock>(speed)),
          service(std::make_shared<FakeService>(clock, std::move(handler), hold)),
          client(service, ENDPOINTS, limits, clock) {}
    std::shared_ptr<const SchedulerClock> clock;
    std::shared_ptr<FakeService> service;
    ScheduledHttpClient client;
};

// Joins every thread before returning, so the service's record is complete when a test reads it.
// The answers are dropped: callers look only at what reached the service.
void send_all_at_once(ScheduledHttpClient& client, const std::vector<HttpRequest>& requests) {
    std::vector<std::thread> threads;
    for (const auto& request : requests) threads.emplace_back([&client, request] { (void)client.send(request); });
    for (auto& t : threads) t.join();
}

}  // namespace

TEST(Scheduler, ZkillboardRunsTwoAtOnceWithSpacedStarts) {
    SchedulerLimits limits;
    limits.zkill = {2, 60ms};
    // The hold of 150 ms outlasts the spacing of 60 ms, so the second exchange starts while the
    // first still runs. The third needs a free place: starts come at about 0, 60, 150, 210, 300
    // and 360 ms. Speed 1 keeps such short gaps measurable.
    Rig rig(limits, [](auto&, auto) { return reply(200); }, 150ms, 1);
    send_all_at_once(rig.client, std::vector<HttpRequest>(6, get("https://zkill.test/api/kills/characterID/1/")));

    const auto exchanges = rig.service->exchanges();
    ASSERT_EQ(exchanges.size(), 6u);
    EXPECT_EQ(rig.service->most_in_flight(), 2u);
    for (std::size_t i = 1; i < exchanges.size(); ++i) {
        // The start is recorded in the service, a little after the lane let the request go. A late
        // thread can make a gap look shorter than 60 ms, hence the 20 ms of leeway.
        EXPECT_GE(seconds_between(exchanges[i - 1].start, exchanges[i].start), 0.040) << i;
    }
    // Five gaps of 60 ms less the same leeway make 0.28 s over the whole run, so short gaps cannot
    // add up unnoticed.
    EXPECT_GE(seconds_between(exchanges.front().start, exchanges.back().start), 5 * 0.060 - 0.020);
}

TEST(Scheduler, EsiRunsABoundedNumberAtOnce) {
    SchedulerLimits limits;
    limits.esi = {3, 0ms};
    Rig rig(limits, [](auto&, auto) { return reply(200); }, 40ms, 1);
    send_all_at_once(rig.client, std::vector<HttpRequest>(12, get("https://esi.test/latest/corporations/1/")));
    EXPECT_EQ(rig.service->exchanges().size(), 12u);
    EXPECT_LE(rig.service->most_in_flight(), 3u);
    // The lower bound shows that requests do overlap. It asks for two rather than three, because
    // reaching the full number depends on how the threads happen to be scheduled.
    EXPECT_GE(rig.service->most_in_flight(), 2u);
}

TEST(Scheduler, RetriesAfterTheServicesRetryAfter) {
    // The header name is in lower case here and capitalised in other tests, so the lookup has to
    // ignore case.
    Rig rig(quick_limits(), [](auto&, std::size_t i) {
        return i == 0 ? reply(429, {{"retry-after", "1"}}) : reply(200, {}, "stats");
    });
    const auto answer = rig.client.send(get("https://zkill.test/api/stats/characterID/7/"));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "stats");
    const auto exchanges = rig.service->exchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[1].request.url, exchanges[0].request.url);
    // The wait is one second of the fast clock, about 50 ms of real time. The small allowance
    // covers rounding in the clock.
    EXPECT_GE(seconds_between(exchanges[0].start, exchanges[1].start), 0.95);
}

TEST(Scheduler, GivesUpAfterThreeRetriesAndReturnsTheLastAnswer) {
    struct Case {
        const char* name;
        std::string url;
        Answer refusal;
        double least_wait;  // seconds over the three pauses
    };
    // The least waits are the sum of three pauses: 1 + 1 + 1 when the header says one second, 2 +
    // 2 + 2 for a reset in two seconds, and 1 + 2 + 4 when no header tells and the pause doubles.
    // A redirect to /blocked/ counts as a refusal, not as an address to follow.
    const std::vector<Case> cases = {
        {"429 with Retry-After", "https://zkill.test/api/kills/characterID/1/", reply(429, {{"Retry-After", "1"}}), 3},
        {"503 without header doubles", "https://zkill.test/api/kills/characterID/1/",
         reply(503, {}, "Reinforced mode, please try again later"), 1 + 2 + 4},
        {"420 waits for the reset", "https://esi.test/latest/alliances/1/",
         reply(420, {{"X-ESI-Error-Limit-Remain", "0"}, {"X-ESI-Error-Limit-Reset", "2"}}), 6},
        {"blocked redirect", "https://zkill.test/api/kills/characterID/1/",
         reply(302, {{"Location", "/blocked/"}}), 1 + 2 + 4},
    };
    for (const auto& c : cases) {
        Rig rig(quick_limits(), [&](auto&, auto) { return c.refusal; });
        const auto answer = rig.client.send(get(c.url));
        ASSERT_TRUE(answer.ok()) << c.name;
        EXPECT_EQ(answer->status, c.refusal->status) << c.name;
        EXPECT_EQ(answer->body, c.refusal->body) << c.name;
        const auto exchanges = rig.service->exchanges();
        // The first attempt and three retries. The last one still goes to the original address,
        // which shows for the blocked redirect that its Location was not followed.
        ASSERT_EQ(exchanges.size(), 4u) << c.name;
        EXPECT_EQ(exchanges.back().request.url, c.url) << c.name;
        EXPECT_GE(seconds_between(exchanges.front().start, exchanges.back().start), c.least_wait - 0.05) << c.name;
    }
}

TEST(Scheduler, OtherStatusesAndTransportErrorsPassThroughOnce) {
    // Of the server errors only 503 is taken as a refusal worth retrying; 500, 502 and 504 go
    // straight back to the caller, as do the client errors listed here.
    for (const long status : {200L, 304L, 400L, 404L, 422L, 500L, 502L, 504L}) {
        Rig rig(quick_limits(), [&](auto&, auto) { return reply(status, {}, "body"); });
        const auto answer = rig.client.send(get("https://esi.test/latest/universe/types/587"));
        ASSERT_TRUE(answer.ok()) << status;
        EXPECT_EQ(answer->status, status);
        EXPECT_EQ(answer->body, "body");
        EXPECT_EQ(rig.service->exchanges().size(), 1u) << status;
    }
    // A transport error brings no answer to read a pause from. It comes back unchanged after a
    // single exchange.
    Rig rig(quick_limits(), [](auto&, auto) -> Answer { return Err(HttpError{HttpError::Kind::Request, "timed out"}); });
    const auto answer = rig.client.send(get("https://zkill.test/api/stats/characterID/1/"));
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().description, "timed out");
    EXPECT_EQ(rig.service->exchanges().size(), 1u);
}

TEST(Scheduler, Error420PausesTheEsiLaneOnly) {
    SchedulerLimits limits = quick_limits();
    limits.throttle_retries = 0;  // the refusal comes straight back; what matters is the lane
    Rig rig(
        limits,
        [](const HttpRequest& r, auto) {
            return r.url.ends_with("/refused/") ? reply(420, {{"X-ESI-Error-Limit-Reset", "8"}}) : reply(200);
        },
        0ms, 16);
    // The three sends run one after another on this thread, so the recorded exchanges are in the
    // order of these calls: the refusal, zKillboard, then ESI.
    EXPECT_EQ(rig.client.send(get("https://esi.test/latest/refused/"))->status, 420);
    EXPECT_EQ(rig.client.send(get("https://zkill.test/api/stats/characterID/1/"))->status, 200);
    // Another route group of ESI waits too: the error limit is the whole service's.
    EXPECT_EQ(rig.client.send(get("https://esi.test/latest/corporations/1/"))->status, 200);
    const auto e = rig.service->exchanges();
    ASSERT_EQ(e.size(), 3u);
    // Half of the eight-second pause separates waiting from not waiting. At speed 16 that leaves a
    // quarter of a second of real time for a slow machine.
    EXPECT_LT(seconds_between(e[0].start, e[1].start), 4.0);
    EXPECT_GE(seconds_between(e[0].start, e[2].start), 7.95);
}

TEST(Scheduler, FewErrorsLeftMakesEsiWaitForTheReset) {
    // The threshold lies between 10 and 11: with ten errors left the lane waits for the reset,
    // with eleven it goes on.
    for (const auto& [left, waits] : std::vector<std::pair<std::string, bool>>{{"10", true}, {"3", true}, {"11", false}}) {
        Rig rig(
            quick_limits(),
            [&](auto&, std::size_t i) {
                // Only the first answer carries the error headers. The 404 itself is handed back,
                // and its effect shows in when the next request starts, although that one asks for
                // another route.
                return i == 0 ? reply(404, {{"X-ESI-Error-Limit-Remain", left}, {"X-ESI-Error-Limit-Reset", "8"}})
                              : reply(200);
            },
            0ms, 16);
        EXPECT_EQ(rig.client.send(get("https://esi.test/latest/alliances/9/"))->status, 404);
        EXPECT_EQ(rig.client.send(get("https://esi.test/latest/corporations/10/"))->status, 200);
        const auto e = rig.service->exchanges();
        ASSERT_EQ(e.size(), 2u);  // a 404 is not retried
        const double gap = seconds_between(e[0].start, e[1].start);
        if (waits) EXPECT_GE(gap, 7.95) << left;
        else EXPECT_LT(gap, 4.0) << left;
    }
}

TEST(Scheduler, StatisticsOvertakeWaitingListsAndKillmails) {
    SchedulerLimits limits = quick_limits();
    // With a single place, each request after the first has to queue, and the order of starts is
    // the order the lane chose.
    limits.zkill.max_in_flight = 1;
    std::promise<void> open_gate;
    std::shared_future<void> gate = open_gate.get_future().share();
    // The first exchange blocks in the handler and so keeps the lane's only place until the gate
    // opens. The others pass straight through.
    Rig rig(limits, [gate](auto&, std::size_t i) {
        if (i == 0) gate.wait();
        return reply(200);
    });
    // The most urgent requests are not first in line: statistics arrive last and the losses list
    // after two killmails. The killmails share one priority and must keep their order of arrival.
    const std::vector<HttpRequest> later = {
        get("https://zkill.test/mail/1/"), get("https://zkill.test/mail/2/"),
        get("https://zkill.test/api/losses/characterID/1/", PRIORITY_LISTS), get("https://zkill.test/mail/3/"),
        get("https://zkill.test/api/stats/characterID/1/", PRIORITY_STATS)};

    std::vector<std::thread> threads;
    threads.emplace_back([&] { (void)rig.client.send(get("https://zkill.test/first/")); });
    while (rig.client.in_flight(Service::Zkill) == 0) std::this_thread::yield();
    // Each thread starts only once the one before is seen waiting. Without this the arrival order
    // of the three killmails would be up to the thread scheduler and the expected order would not
    // be fixed.
    for (std::size_t i = 0; i < later.size(); ++i) {
        threads.emplace_back([&, i] { (void)rig.client.send(later[i]); });
        while (rig.client.waiting(Service::Zkill) < i + 1) std::this_thread::yield();
    }
    // Opened only when all five are waiting, so that the lane chooses among the whole set.
    open_gate.set_value();
    for (auto& t : threads) t.join();

    std::vector<std::string> order;
    for (const auto& e : rig.service->exchanges()) order.push_back(e.request.url.substr(std::string("https://zkill.test").size()));
    EXPECT_EQ(order, (std::vector<std::string>{"/first/", "/api/stats/characterID/1/", "/api/losses/characterID/1/",
                                               "/mail/1/", "/mail/2/", "/mail/3/"}));
}

TEST(Scheduler, FollowsTheStatsRedirectAsAPacedRequest) {
    // The default limits are used on purpose, since the spacing is what is checked: the followed
    // redirect has to wait its turn like any new request. The handler answers the second address
    // with 200, which ends the chain.
    Rig rig(SchedulerLimits{}, [](const HttpRequest& r, auto) {
        return r.url.ends_with("/kills/") ? reply(200, {}, "stats")
                                          : reply(302, {{"location", "/api/stats/characterID/5/kills/"}}, "");
    });
    HttpRequest request = get("https://zkill.test/api/stats/characterID/5/", PRIORITY_STATS);
    request.headers = {{"User-Agent", "agent"}};
    const auto answer = rig.client.send(request);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "stats");
    const auto e = rig.service->exchanges();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].request.url, "https://zkill.test/api/stats/characterID/5/kills/");
    EXPECT_EQ(e[1].request.method, "GET");
    // The followed request keeps the headers and the priority of the first, so it does not fall
    // behind other statistics.
    EXPECT_EQ(e[1].request.headers, request.headers);
    EXPECT_EQ(e[1].request.priority, PRIORITY_STATS);
    EXPECT_GE(seconds_between(e[0].start, e[1].start), std::chrono::duration<double>(ZKILL_SPACING).count() - 0.01);
}

TEST(Scheduler, ARedirectedPostBecomesAGetWithoutBody) {
    Rig rig(quick_limits(), [](const HttpRequest& r, auto) {
        // The relative Location is resolved against the request's address: from
        // /latest/universe/names/, "../ids/" leads to /latest/universe/ids/.
        return r.method == "POST" ? reply(307, {{"Location", "../ids/"}}) : reply(200);
    });
    const auto answer = rig.client.send(HttpRequest{
        "POST", "https://esi.test/latest/universe/names/", {{"Content-Type", "application/json"}}, "[\"A\"]"});
    EXPECT_EQ(answer->status, 200);
    const auto e = rig.service->exchanges();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].request.url, "https://esi.test/latest/universe/ids/");
    EXPECT_EQ(e[1].request.method, "GET");
    EXPECT_TRUE(e[1].request.body.empty());
    // The content type described the body, and it goes with it.
    EXPECT_TRUE(e[1].request.headers.empty());
}

TEST(Scheduler, RedirectsElsewhereOrWithoutEndAreNotFollowed) {
    struct Case {
        std::string location;
        std::size_t exchanges;
    };
    // A different host, scheme or port each makes it another place, and the redirect is returned
    // after one exchange. A redirect to itself is followed REDIRECT_HOPS times, and then the last
    // 301 is returned.
    const std::vector<Case> cases = {
        {"https://elsewhere.test/api/stats/characterID/5/kills/", 1},
        {"http://zkill.test/api/stats/characterID/5/kills/", 1},
        {"https://zkill.test:8443/api/", 1},
        {"/api/stats/characterID/5/", 1 + REDIRECT_HOPS},  // to itself, again and again
    };
    for (const auto& c : cases) {
        Rig rig(quick_limits(), [&](auto&, auto) { return reply(301, {{"Location", c.location}}, ""); });
        const auto answer = rig.client.send(get("https://zkill.test/api/stats/characterID/5/"));
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(answer->status, 301) << c.location;
        EXPECT_EQ(rig.service->exchanges().size(), c.exchanges) << c.location;
    }
}

TEST(Scheduler, AddressesOfNeitherServiceAreSentStraightAway) {
    // With one place and ten seconds between starts, three requests in either lane would take at
    // least twenty seconds, and at speed 1 these are real seconds.
    SchedulerLimits limits;
    limits.zkill = {1, 10s};
    limits.esi = {1, 10s};
    Rig rig(limits, [](auto&, auto) { return reply(200); }, 0ms, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.client.send(get("https://other.test/x/"))->status, 200);
    EXPECT_EQ(rig.service->exchanges().size(), 3u);
}

// Requests of ESI's route groups, sent all at once: the exchanges in the order they started.
std::vector<std::string> started_routes(const FakeService& service) {
    std::vector<std::string> routes;
    for (const auto& e : service.exchanges()) {
        // Drops the ESI base and keeps the first path segment: /latest/corporations/1/ gives
        // "corporations". Works only if every recorded request went to ESI.
        const std::string path = e.request.url.substr(std::string("https://esi.test/latest/").size());
        routes.push_back(path.substr(0, path.find('/')));
    }
    return routes;
}

TEST(Scheduler, EachEsiRouteGroupKeepsToItsOwnBurstAndRate) {
    SchedulerLimits limits;
    limits.esi = {4, 0ms, 4, 1s};  // bursts of four, four a second
    Rig rig(limits, [](auto&, auto) { return reply(200); }, 5ms, 2);
    // Twelve corporations need three bursts of four, about a second apart, and are put ahead of
    // the six alliances. If the groups shared one allowance, the alliances could be left behind
    // the crowd.
    std::vector<HttpRequest> requests(12, get("https://esi.test/latest/corporations/1/"));
    for (int i = 0; i < 6; ++i) requests.push_back(get("https://esi.test/latest/alliances/1/"));
    send_all_at_once(rig.client, requests);

    const auto routes = started_routes(*rig.service);
    ASSERT_EQ(routes.size(), 18u);
    // The alliances' burst goes out with the corporations' first one, not after the crowd.
    EXPECT_EQ(std::count(routes.begin(), routes.begin() + 8, "alliances"), 4) << ::testing::PrintToString(routes);
    const auto exchanges = rig.service->exchanges();
    for (const std::string route : {"corporations", "alliances"}) {
        std::vector<TimePoint> starts;
        for (std::size_t i = 0; i < routes.size(); ++i)
            if (routes[i] == route) starts.push_back(exchanges[i].start);
        // The limit is a window, not a steady trickle: a fifth start has to wait until the first
        // of the four before it is a second old. Comparing starts four apart checks this for each
        // run of five.
        for (std::size_t i = 4; i < starts.size(); ++i)
            EXPECT_GE(seconds_between(starts[i - 4], starts[i]), 0.9) << route << " " << i;
    }
}

TEST(Scheduler, AGroupLearnsItsLimitFromEsisHeadersAndSharesItWithTheRoutesOfItsGroup) {
    SchedulerLimits limits;  // bursts of twenty until ESI says otherwise
    // The limit "3/1s" means three requests a second. Both routes get the same group name, so
    // after one answer each they draw on one allowance.
    Rig rig(limits, [](auto&, auto) {
        return reply(200, {{"X-Ratelimit-Group", "corp-detail"}, {"X-Ratelimit-Limit", "3/1s"},
                           {"X-Ratelimit-Remaining", "2"}});
    }, 5ms, 4);
    ASSERT_EQ(rig.client.send(get("https://esi.test/latest/corporations/1/"))->status, 200);
    // Another corporation's address falls under the same route, so it already has the learned
    // limit, which bounds the requests in flight as well.
    EXPECT_EQ(rig.client.allowed_in_flight("https://esi.test/latest/corporations/2/"), 3u);
    ASSERT_EQ(rig.client.send(get("https://esi.test/latest/alliances/1/"))->status, 200);  // the same group
    std::vector<HttpRequest> requests(4, get("https://esi.test/latest/corporations/1/"));
    for (int i = 0; i < 4; ++i) requests.push_back(get("https://esi.test/latest/alliances/1/"));
    send_all_at_once(rig.client, requests);

    const auto exchanges = rig.service->exchanges();
    // Two single requests and eight sent together. The spacing check starts at index 5, so that
    // its earliest partner is index 2, the first request sent after both routes had learned their
    // group.
    ASSERT_EQ(exchanges.size(), 10u);
    EXPECT_LE(rig.service->most_in_flight(), 3u);
    // Three in any second, both routes together (the window a little wider than ESI's own);
    // the two first requests went out before ESI had named their group.
    for (std::size_t i = 2 + 3; i < exchanges.size(); ++i)
        EXPECT_GE(seconds_between(exchanges[i - 3].start, exchanges[i].start), 0.95) << i;
}

TEST(Scheduler, ARefusedGroupSlowsDownAndRecoversWhileTheOthersKeepTheirPace) {
    SchedulerLimits limits;
    limits.esi = {8, 0ms};
    // Atomic because the handler runs on several threads at once.
    std::atomic<int> refused{0};
    // Built by hand rather than with Rig, because the handler needs the clock to tell when the
    // refusals end.
    auto clock = std::make_shared<FastClock>(10);
    // Refusals end by time, not by count. The first crowd of up to eight is refused at about 0 s,
    // one retry at about 5 s is refused too, and the next at about 10 s is answered: some nine
    // refusals, within the twelve allowed below.
    const TimePoint refusing_until = clock->now() + 8s;
    auto service = std::make_shared<FakeService>(clock, [&](const HttpRequest& r, auto) {
        if (r.url.find("/corporations/") != std::string::npos && clock->now() < refusing_until) {
            ++refused;
            return reply(429, {{"Retry-After", "5"}}, R"({"error":"Too many requests"})");
        }
        return reply(200);
    }, 10ms);
    ScheduledHttpClient client(service, ENDPOINTS, limits, clock);
    std::vector<HttpRequest> requests(40, get("https://esi.test/latest/corporations/1/"));
    for (int i = 0; i < 40; ++i) requests.push_back(get("https://esi.test/latest/alliances/1/"));
    // Filled with an error beforehand, so a request left without an answer fails the check below.
    // The vector has its full size before the threads start and each writes only its own element,
    // so no lock is needed.
    std::vector<Answer> answers(requests.size(), Err(HttpError{HttpError::Kind::Request, "not sent"}));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < requests.size(); ++i)
        threads.emplace_back([&, i] { answers[i] = client.send(requests[i]); });
    for (auto& t : threads) t.join();

    // The first crowd is refused; then one request at a time tries again after each pause, not
    // the crowd (which would be refused eight at a time, and some given up).
    EXPECT_LE(refused.load(), 8 + 4);
    // Every corporation request has to succeed in the end, so none may use up its retries while
    // the group is being refused.
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(answers[i].ok()) << i;
        EXPECT_EQ(answers[i]->status, 200) << i;
    }
    // Back to eight in flight once answers came again.
    EXPECT_EQ(client.allowed_in_flight("https://esi.test/latest/corporations/1/"), 8u);
    // The alliances never waited for the corporations' pauses.
    std::vector<TimePoint> alliance_starts;
    for (const auto& e : service->exchanges())
        if (e.request.url.find("/alliances/") != std::string::npos) alliance_starts.push_back(e.start);
    // Exactly forty also shows that no alliance request was sent twice. The gaps checked next stay
    // under 4 s, less than the 5 s pause of the corporations.
    ASSERT_EQ(alliance_starts.size(), 40u);
    for (std::size_t i = 1; i < alliance_starts.size(); ++i)
        EXPECT_LT(seconds_between(alliance_starts[i - 1], alliance_starts[i]), 4.0) << i;
}

TEST(Scheduler, AfterTheErrorLimitsResetNamesGoFirst) {
    SchedulerLimits limits = quick_limits();
    // One place at a time makes the starts after the reset follow one another, so the second
    // exchange is the lane's first choice.
    limits.esi = {1, 0ms};
    // The 420 comes straight back instead of being sent again, which leaves the paused lane to the
    // requests queued below.
    limits.throttle_retries = 0;
    Rig rig(limits, [](const HttpRequest&, std::size_t i) {
        return i == 0 ? reply(420, {{"X-ESI-Error-Limit-Remain", "0"}, {"X-ESI-Error-Limit-Reset", "8"}}) : reply(200);
    });
    EXPECT_EQ(rig.client.send(get("https://esi.test/latest/universe/types/1/"))->status, 420);
    std::vector<std::thread> threads;
    // The three type requests queue first, each seen waiting before the next is started. The pause
    // of 8 s is 0.4 s of real time, within which these and the names request have to be in line.
    for (int i = 2; i <= 4; ++i) {
        threads.emplace_back([&, i] { (void)rig.client.send(get("https://esi.test/latest/universe/types/" + std::to_string(i) + "/")); });
        while (rig.client.waiting(Service::Esi) < static_cast<std::size_t>(i - 1)) std::this_thread::yield();
    }
    // The names request arrives last, so only its priority can bring it to the front.
    threads.emplace_back([&] {
        (void)rig.client.send(HttpRequest{"POST", "https://esi.test/latest/universe/ids/", {}, "[\"Newt\"]", PRIORITY_NAMES});
    });
    while (rig.client.waiting(Service::Esi) < 4) std::this_thread::yield();
    for (auto& t : threads) t.join();
    const auto e = rig.service->exchanges();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[1].request.url, "https://esi.test/latest/universe/ids/");
    EXPECT_GE(seconds_between(e[0].start, e[1].start), 7.95);
}
