#pragma once
// An HttpClient that sends through another one while keeping to the services' rules:
// few zKillboard requests at once and spaced apart, a bounded number of ESI requests,
// pauses when a service says it is overloaded or out of patience, and redirects followed
// here so that every hop is paced like any other request.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/lookup/lookup_services.hpp"
#include "core/lookup/http.hpp"
#include "scheduler_clock.hpp"
#include "scheduler_lane.hpp"

namespace vigilor {

// zKillboard has banned addresses with several requests in flight at once, so at most two
// run together. Its front now rate-limits every address and answers 429 with Retry-After
// beyond about ten requests a second; the lane obeys those answers and pauses. Starting one
// request every 100 ms keeps to that rate on average, so a large paste moves as fast as the
// service lets it and is refused (almost) never; two in flight cover the exchange's own
// round trip, so the spacing, not the waiting for an answer, sets the pace.
inline constexpr std::size_t ZKILL_IN_FLIGHT = 2;
inline constexpr std::chrono::milliseconds ZKILL_SPACING{100};
// ESI limits each route group (corporations, alliances, names, …) on its own: bursts of about
// twenty, then about a hundred a second, and answers 429 beyond, every refusal spending its
// error budget too. Each group has its own lane, which starts at most that burst at once and
// keeps to that rate until the group's rate-limit headers tell its real limit; a 429 halves
// the group's requests in flight, which then grow back as answers come.
inline constexpr std::size_t ESI_IN_FLIGHT = 20;
inline constexpr std::chrono::milliseconds ESI_SPACING{0};
inline constexpr std::size_t ESI_WINDOW_STARTS = 20;
inline constexpr std::chrono::milliseconds ESI_WINDOW{200};
// A lane counts each request from its start until a window after its answer, so the
// service, which counts arrivals, never sees more than the limit; this much more is kept for
// the two clocks' difference.
inline constexpr std::chrono::milliseconds ESI_WINDOW_SLACK{5};
// Whatever burst a group allows, no more than this many of its requests are in flight.
inline constexpr std::size_t ESI_MOST_IN_FLIGHT = 50;
// Lanes kept for ESI's routes and the groups it names (it has a few dozen routes).
inline constexpr std::size_t ESI_MOST_LANES = 128;
// A request the service turned away (429, 420, 503, zKillboard's "blocked") is tried again
// at most this many times; then its last answer goes back to the caller as it is.
inline constexpr int THROTTLE_RETRIES = 3;
// Without a header telling how long to wait: 1 s, doubling with each further refusal.
inline constexpr std::chrono::seconds FIRST_BACKOFF{1};
// No pause lasts longer than this (ESI's error window is at most 60 s).
inline constexpr std::chrono::seconds LONGEST_PAUSE{60};
inline constexpr int REDIRECT_HOPS = 10;
// While ESI reports this many errors left or fewer, its lane waits for the window's reset.
inline constexpr long ESI_ERRORS_LEFT_FLOOR = 10;

struct SchedulerLimits {
    LaneLimits zkill{ZKILL_IN_FLIGHT, ZKILL_SPACING};
    // For each of ESI's route groups until its headers say otherwise.
    LaneLimits esi{ESI_IN_FLIGHT, ESI_SPACING, ESI_WINDOW_STARTS, ESI_WINDOW + ESI_WINDOW_SLACK};
    int throttle_retries = THROTTLE_RETRIES;
    SchedulerClock::Duration first_backoff = FIRST_BACKOFF;
    SchedulerClock::Duration longest_pause = LONGEST_PAUSE;
    int redirect_hops = REDIRECT_HOPS;
    long esi_errors_left_floor = ESI_ERRORS_LEFT_FLOOR;
};

enum class Service { Esi, Zkill };

class ScheduledHttpClient final : public HttpClient {
public:
    // `inner` makes one exchange per call, with its own time limit, and must not follow
    // redirects itself. Addresses under `endpoints.zkill_base` go through zKillboard's lane,
    // those under `endpoints.esi_base` through the lane of their ESI route group (the first
    // part of the path until ESI names the group); any other address is sent at once.
    ScheduledHttpClient(std::shared_ptr<HttpClient> inner, const Endpoints& endpoints,
                        SchedulerLimits limits = {},
                        std::shared_ptr<const SchedulerClock> clock = steady_scheduler_clock());

    // Waits for the request's turn (not counted against the exchange's time limit), sends
    // it, pauses and retries where the service asks for it, and follows redirects.
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override;

    // Requests of `service` waiting for their turn, and those being exchanged.
    std::size_t waiting(Service service) const;
    std::size_t in_flight(Service service) const;
    // How many requests of the ESI route group of `url` may be in flight now.
    std::size_t allowed_in_flight(const std::string& url);

private:
    struct Verdict {
        bool refused = false;                              // try the same request again
        std::optional<SchedulerClock::Duration> pause;     // for the whole lane
        bool whole_service = false;                        // the pause is for every ESI lane
    };

    RequestLane* lane_for(const std::string& url);
    std::shared_ptr<RequestLane> esi_lane(const std::string& key);  // esi_mutex_ held
    Result<HttpResponse, HttpError> send_one(const HttpRequest& request, std::uint64_t ticket);
    Verdict judge(RequestLane& lane, const std::string& url, const HttpResponse& response);
    void learn_esi_group(RequestLane& lane, const std::string& url, const HttpResponse& response);
    void pause_esi(SchedulerClock::Duration pause);
    template <typename F>
    std::size_t sum_esi(F&& f) const;
    std::optional<std::string> redirect_target(const std::string& url, const HttpResponse& response) const;

    const std::shared_ptr<HttpClient> inner_;
    const Endpoints endpoints_;
    const SchedulerLimits limits_;
    const std::shared_ptr<const SchedulerClock> clock_;
    RequestLane zkill_;
    mutable std::mutex esi_mutex_;
    // The lanes of ESI's route groups, by group name and by route ("/corporations": group
    // names carry no slash); a route ESI has named the group of shares its group's lane. Never
    // removed, so a lane found stays valid without the lock.
    std::map<std::string, std::shared_ptr<RequestLane>> esi_lanes_;
    std::vector<std::shared_ptr<RequestLane>> esi_retired_lanes_;
    SchedulerClock::TimePoint esi_paused_until_{};
    std::atomic<std::uint64_t> next_ticket_{0};
};

}  // namespace vigilor
