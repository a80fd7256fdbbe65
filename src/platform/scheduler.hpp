#pragma once
// An HttpClient that sends through another one while keeping to the services' rules:
// few zKillboard requests at once and spaced apart, a bounded number of ESI requests,
// pauses when a service says it is overloaded or out of patience, and redirects followed
// here so that every hop is paced like any other request.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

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
// ESI has no rule on requests in flight; twenty keeps a burst of killmail and name lookups
// from a large paste from opening hundreds of connections at once.
inline constexpr std::size_t ESI_IN_FLIGHT = 20;
inline constexpr std::chrono::milliseconds ESI_SPACING{0};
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
    LaneLimits esi{ESI_IN_FLIGHT, ESI_SPACING};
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
    // redirects itself. Addresses under `endpoints.esi_base` and `endpoints.zkill_base`
    // go through their service's lane; any other address is sent at once.
    ScheduledHttpClient(std::shared_ptr<HttpClient> inner, const Endpoints& endpoints,
                        SchedulerLimits limits = {},
                        std::shared_ptr<const SchedulerClock> clock = steady_scheduler_clock());

    // Waits for the request's turn (not counted against the exchange's time limit), sends
    // it, pauses and retries where the service asks for it, and follows redirects.
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override;

    // Requests of `service` waiting for their turn, and those being exchanged.
    std::size_t waiting(Service service) const;
    std::size_t in_flight(Service service) const;

private:
    struct Verdict {
        bool refused = false;                              // try the same request again
        std::optional<SchedulerClock::Duration> pause;     // for the whole lane
    };

    RequestLane* lane_for(const std::string& url);
    const RequestLane& lane(Service service) const;
    Result<HttpResponse, HttpError> send_one(const HttpRequest& request, std::uint64_t ticket);
    Verdict judge(RequestLane& lane, const std::string& url, const HttpResponse& response);
    std::optional<std::string> redirect_target(const std::string& url, const HttpResponse& response) const;

    const std::shared_ptr<HttpClient> inner_;
    const Endpoints endpoints_;
    const SchedulerLimits limits_;
    const std::shared_ptr<const SchedulerClock> clock_;
    RequestLane esi_;
    RequestLane zkill_;
    std::atomic<std::uint64_t> next_ticket_{0};
};

}  // namespace vigilor
