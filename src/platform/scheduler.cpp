/*
 * Paces requests to two services and sends all others straight through. send() takes one ticket
 * per request and walks the redirects, calling send_one() for each hop. send_one() picks a lane
 * from the address, blocks for a turn, makes the exchange through the inner client, and lets
 * judge() turn the answer into a verdict on pausing and retrying. ESI lanes sit in a map under
 * esi_mutex_, one per route at first, and are merged when an answer names the route's group. Where
 * both locks are needed, esi_mutex_ is taken before a lane's own mutex; keep that order.
 */
#include "scheduler.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <string_view>
#include <utility>

#include "core/records/text.hpp"
#include "scheduler_redirect.hpp"

namespace vigilor {

namespace {

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char can hold for
               // bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The first match wins when a header is repeated. The view points into the response, so it must
// not outlive it.
std::optional<std::string_view> header(const HttpResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (equal_ignoring_case(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}

// A header holding a whole non-negative number (Retry-After in seconds, ESI's counters).
std::optional<long> number_header(const HttpResponse& response, std::string_view name) {
    auto text = header(response, name);
    if (!text) return std::nullopt;
    *text = trim(*text);
    long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The number has to fill the whole trimmed text: "12s", "1.5", a date, an empty text and a
    // number too large for long all give nothing, as if the header were absent.
    if (error != std::errc{} || end != text->data() + text->size() || value < 0) return std::nullopt;
    return value;
}

// A Retry-After given as a date yields nothing here, so judge() falls back to the lane's own
// back-off.
std::optional<SchedulerClock::Duration> seconds_header(const HttpResponse& response, std::string_view name) {
    const auto seconds = number_header(response, name);
    if (!seconds) return std::nullopt;
    return std::chrono::seconds(*seconds);
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// An empty prefix matches nothing; otherwise an empty base address would claim every request for
// its lane.
bool starts_with(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

// zKillboard sends a client that made too many errors to a "blocked" answer.
bool blocked_redirect(const std::string& url, const HttpResponse& response) {
    if (!is_redirect(response.status)) return false;
    const auto location = header(response, "Location");
    if (!location) return false;
    const auto target = resolve_location(url, *location);
    const auto parts = target ? split_url(*target) : std::nullopt;
    // Looking at the path alone keeps a host name with the word in it from counting. A Location
    // that cannot be resolved or split is searched whole.
    const std::string_view path = parts ? std::string_view(parts->path) : *location;
    return path.find("blocked") != std::string_view::npos;
}

// The route of an ESI address: the first part of its path, after a version ("latest", "v2").
std::string esi_route(std::string_view url, std::string_view base) {
    // substr throws when the start lies past the end, hence the min for an address shorter than
    // the base.
    std::string_view path = url.substr(std::min(base.size(), url.size()));
    path = path.substr(0, path.find_first_of("?#"));
    // Takes the next part off the front of path, skipping repeated slashes; at the end it gives an
    // empty part.
    const auto next_part = [&path] {
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        const auto end = path.find('/');
        const std::string_view part = path.substr(0, end);
        path.remove_prefix(end == std::string_view::npos ? path.size() : end);
        return part;
    };
    std::string_view part = next_part();
    // After the "v" only digits may follow, so "v2" is skipped but "verify" is a route.
    // "/latest/corporations/123/?page=2" gives "/corporations", and "/v2/" alone gives "/".
    const bool version = part == "latest" || part == "dev" || part == "legacy" ||
                         (part.size() > 1 && part.front() == 'v' &&
                          std::all_of(part.begin() + 1, part.end(), [](char c) { return c >= '0' && c <= '9'; }));
    if (version) part = next_part();
    std::string route = "/";
    route += part;
    return route;
}

struct RateLimit {
    std::size_t starts;
    SchedulerClock::Duration window;
};

// ESI's "X-Ratelimit-Limit: 150/15m": so many requests in every window (ms, s, m or h).
std::optional<RateLimit> rate_limit_header(const HttpResponse& response) {
    auto text = header(response, "X-Ratelimit-Limit");
    if (!text) return std::nullopt;
    *text = trim(*text);
    long starts = 0, count = 0;
    const char* const end = text->data() + text->size();
    const auto first = std::from_chars(text->data(), end, starts);
    // The test against end comes before the character is read, since a bare "150" leaves the
    // pointer at the end of the text.
    if (first.ec != std::errc{} || starts <= 0 || first.ptr == end || *first.ptr != '/') return std::nullopt;
    const auto second = std::from_chars(first.ptr + 1, end, count);
    if (second.ec != std::errc{} || count <= 0) return std::nullopt;
    // The unit is all that follows the second number and must match exactly: "150/15m" gives 150
    // starts in 15 minutes, "150/900" counts as seconds, and "150/15min" gives nothing.
    const std::string_view unit(second.ptr, static_cast<std::size_t>(end - second.ptr));
    using namespace std::chrono;
    SchedulerClock::Duration window;
    if (unit == "ms") window = milliseconds(count);
    else if (unit == "s" || unit.empty()) window = seconds(count);
    else if (unit == "m") window = minutes(count);
    else if (unit == "h") window = hours(count);
    else return std::nullopt;
    return RateLimit{static_cast<std::size_t>(starts), window};
}

}  // namespace

// zkill_ is built from the members limits_ and clock_, as the clock parameter has been moved from
// by then. This needs both to stay declared before zkill_.
ScheduledHttpClient::ScheduledHttpClient(std::shared_ptr<HttpClient> inner, const Endpoints& endpoints,
                                         SchedulerLimits limits, std::shared_ptr<const SchedulerClock> clock)
    : inner_(std::move(inner)),
      endpoints_(endpoints),
      limits_(limits),
      clock_(std::move(clock)),
      zkill_(limits_.zkill, clock_) {}

Result<HttpResponse, HttpError> ScheduledHttpClient::send(const HttpRequest& request) {
    // Taken once for all hops and retries: a request sent again sorts by its old, lower number,
    // ahead of later ones of the same priority and rank.
    const std::uint64_t ticket = next_ticket_.fetch_add(1);
    HttpRequest hop = request;
    for (int hops = 0;; ++hops) {
        auto answer = send_one(hop, ticket);
        if (answer.ok()) answer->url = hop.url;
        // With 10 hops allowed, up to eleven addresses are asked; the eleventh answer goes back
        // even if it is another redirect.
        if (!answer.ok() || hops >= limits_.redirect_hops) return answer;
        auto target = redirect_target(hop.url, *answer);
        if (!target) return answer;
        // Every hop is a GET without a body; the priority and the place in line stay.
        hop.method = "GET";
        hop.url = std::move(*target);
        hop.body.clear();
        // Content-Type described the body just dropped. The other headers travel on, to the same
        // origin only, as redirect_target() sees to.
        std::erase_if(hop.headers, [](const auto& h) { return equal_ignoring_case(h.first, "Content-Type"); });
    }
}

Result<HttpResponse, HttpError> ScheduledHttpClient::send_one(const HttpRequest& request, std::uint64_t ticket) {
    RequestLane* lane = lane_for(request.url);
    // An address under neither base gets no pacing, no pause and no retry.
    if (lane == nullptr) return inner_->send(request);
    for (int attempt = 0;; ++attempt) {
        // Holds the place in flight during the exchange and the judging; its destructor frees the
        // place on the early return below.
        std::optional<RequestLane::Turn> turn;
        while (!turn) {
            auto granted = lane->wait_turn(request.priority, ticket, request.rank);
            if (granted) turn.emplace(std::move(*granted));
            else lane = lane_for(request.url);  // the route's lane retired: ESI named its group
        }
        auto answer = inner_->send(request);
        if (!answer.ok()) return answer;  // transport failures go back as they are
        const Verdict verdict = judge(*lane, request.url, *answer);
        // The other ESI lanes are paused before the turn ends, so the place it frees cannot let a
        // waiter start first. The turn then needs no pause of its own.
        if (verdict.whole_service && verdict.pause) pause_esi(*verdict.pause);
        turn->end(verdict.whole_service ? std::nullopt : verdict.pause);
        // No sleep is needed before a retry: the lane is paused, so the next wait_turn() does the
        // waiting. With 3 retries a request is sent at most four times per hop.
        if (!verdict.refused || attempt >= limits_.throttle_retries) return answer;
    }
}

ScheduledHttpClient::Verdict ScheduledHttpClient::judge(RequestLane& lane, const std::string& url,
                                                        const HttpResponse& response) {
    Verdict verdict;
    // send_one() handles the case of no lane earlier, so a lane other than zKillboard's is one of
    // ESI's.
    const bool esi = &lane != &zkill_;
    // Kept as a lambda because each call doubles the stored back-off; it must run only when the
    // wait is really used.
    const auto backoff = [&] { return lane.take_backoff(limits_.first_backoff, limits_.longest_pause); };
    const long status = response.status;
    // Learning comes before slow_down(), so that the halving starts from the new ceiling: with 20
    // allowed and a limit of 10 just announced, a 429 leaves 5, where the other order would leave
    // 10.
    if (esi) learn_esi_group(lane, url, response);
    if (status == 420) {
        // ESI's error limit is spent: every route refuses until the window resets.
        verdict.refused = true;
        verdict.whole_service = esi;
        verdict.pause = seconds_header(response, "X-ESI-Error-Limit-Reset");
        if (!verdict.pause) verdict.pause = seconds_header(response, "Retry-After");
    } else if (status == 429 || status == 503 || blocked_redirect(url, response)) {
        verdict.refused = true;
        verdict.pause = seconds_header(response, "Retry-After");
        if (status == 429) lane.slow_down();
    } else {
        // Any status not handled above counts as a normal answer, a 404 or 500 included.
        lane.reset_backoff();
        lane.answered();
    }
    if (verdict.refused && !verdict.pause) verdict.pause = backoff();

    // Close to ESI's error limit: nothing more starts on any route until its window resets.
    const auto errors_left = number_header(response, "X-ESI-Error-Limit-Remain");
    // This also applies to a good answer: a 200 with 8 errors left and a reset in 30 s is returned
    // to the caller at once, while every ESI lane pauses for 30 s.
    if (esi && errors_left && *errors_left <= limits_.esi_errors_left_floor) {
        if (const auto reset = seconds_header(response, "X-ESI-Error-Limit-Reset")) {
            if (verdict.pause && !verdict.whole_service) {
                lane.pause_until(clock_->now() + std::min(*verdict.pause, limits_.longest_pause));
            }
            // The longer wait wins: a Retry-After of 5 s and a reset in 40 s pause all routes for
            // 40 s.
            verdict.pause = std::max(verdict.pause.value_or(SchedulerClock::Duration{}), *reset);
            verdict.whole_service = true;
        }
    }
    // Capped last, whatever the source: a Retry-After of 3600 pauses for 60 s by default, after
    // which the request may be refused again.
    if (verdict.pause) verdict.pause = std::min(*verdict.pause, limits_.longest_pause);
    return verdict;
}

std::optional<std::string> ScheduledHttpClient::redirect_target(const std::string& url,
                                                                const HttpResponse& response) const {
    // judge() has already treated a "blocked" redirect as a refusal, so it is returned rather than
    // followed.
    if (!is_redirect(response.status) || blocked_redirect(url, response)) return std::nullopt;
    const auto location = header(response, "Location");
    if (!location) return std::nullopt;
    auto target = resolve_location(url, *location);
    // A redirect to another origin goes back to the caller as it is, since following it would take
    // the request's headers there.
    if (!target || !same_origin(url, *target)) return std::nullopt;
    return target;
}

RequestLane* ScheduledHttpClient::lane_for(const std::string& url) {
    // The longer base wins, should one service's address start with the other's.
    bool esi = starts_with(url, endpoints_.esi_base);
    const bool zkill = starts_with(url, endpoints_.zkill_base);
    // On equal lengths ESI's lane is chosen.
    if (esi && zkill) esi = endpoints_.esi_base.size() >= endpoints_.zkill_base.size();
    if (esi) {
        const std::string route = esi_route(url, endpoints_.esi_base);
        std::scoped_lock lock(esi_mutex_);
        // The plain pointer is used after the lock is gone, which works because a replaced lane is
        // kept in esi_retired_lanes_.
        return esi_lane(route).get();
    }
    return zkill ? &zkill_ : nullptr;
}

std::shared_ptr<RequestLane> ScheduledHttpClient::esi_lane(const std::string& key) {
    auto& lane = esi_lanes_[key];
    if (!lane) {
        lane = std::make_shared<RequestLane>(limits_.esi, clock_);
        // A route first used during a pause of the whole service must wait it out too.
        lane->pause_until(esi_paused_until_);
    }
    return lane;
}

void ScheduledHttpClient::learn_esi_group(RequestLane& lane, const std::string& url, const HttpResponse& response) {
    const auto limit = rate_limit_header(response);
    const auto teach = [&](RequestLane& l) {
        if (limit) l.learn(limit->starts, limit->window, ESI_WINDOW_SLACK, ESI_MOST_IN_FLIGHT);
    };
    teach(lane);
    const auto named = header(response, "X-Ratelimit-Group");
    // Routes begin with a slash and share the map with group names, so a name containing one could
    // collide with a route.
    if (!named || named->empty() || named->find('/') != std::string_view::npos) return;
    const std::string group(*named);
    const std::string route = esi_route(url, endpoints_.esi_base);
    std::scoped_lock lock(esi_mutex_);
    // A service naming groups without end would not make lanes without end.
    if (esi_lanes_.count(group) == 0 && esi_lanes_.size() >= ESI_MOST_LANES) return;
    auto& route_lane = esi_lanes_[route];
    // The first reference stays valid although this line may insert: std::map does not move its
    // elements.
    auto& group_lane = esi_lanes_[group];
    if (route_lane == group_lane) return;  // known already
    if (!group_lane) {
        group_lane = route_lane;  // the first route of its group: its lane becomes the group's
    } else {
        // The group has a lane of another route's: the requests waiting here move there.
        if (route_lane) {
            // The woken requests call lane_for(), which needs esi_mutex_, held here until the
            // route points to the group's lane. They therefore cannot find the retired lane again.
            route_lane->retire();
            esi_retired_lanes_.push_back(route_lane);  // its requests in flight still end there
        }
        route_lane = group_lane;
        // The limit was taught to the route's old lane above; the group's lane may not have heard
        // it yet.
        teach(*group_lane);
    }
}

void ScheduledHttpClient::pause_esi(SchedulerClock::Duration pause) {
    std::scoped_lock lock(esi_mutex_);
    // Kept for lanes made later as well. The max means a shorter pause never cuts a longer one.
    esi_paused_until_ = std::max(esi_paused_until_, clock_->now() + pause);
    for (auto& [key, lane] : esi_lanes_)
        if (lane) lane->pause_until(esi_paused_until_);
}

template <typename F>
std::size_t ScheduledHttpClient::sum_esi(F&& f) const {
    std::scoped_lock lock(esi_mutex_);
    std::set<const RequestLane*> counted;  // a lane shared by a group's routes counts once
    std::size_t sum = 0;
    for (const auto& [key, lane] : esi_lanes_)
        if (lane && counted.insert(lane.get()).second) sum += f(*lane);
    return sum;
}

// The ESI lanes are read one after another, each under its own lock, so the sum is not a snapshot
// of a single moment.
std::size_t ScheduledHttpClient::waiting(Service service) const {
    return service == Service::Zkill ? zkill_.waiting() : sum_esi([](const RequestLane& l) { return l.waiting(); });
}

std::size_t ScheduledHttpClient::in_flight(Service service) const {
    return service == Service::Zkill ? zkill_.in_flight() : sum_esi([](const RequestLane& l) { return l.in_flight(); });
}

// Gives 0 for an address without a lane. Asking about a new ESI route creates its lane.
std::size_t ScheduledHttpClient::allowed_in_flight(const std::string& url) {
    RequestLane* lane = lane_for(url);
    return lane ? lane->allowed_in_flight() : 0;
}

}  // namespace vigilor
