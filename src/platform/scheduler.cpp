#include "scheduler.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <utility>

#include "scheduler_redirect.hpp"

namespace vigilor {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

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
    while (!text->empty() && text->front() == ' ') text->remove_prefix(1);
    while (!text->empty() && text->back() == ' ') text->remove_suffix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc{} || end != text->data() + text->size() || value < 0) return std::nullopt;
    return value;
}

std::optional<SchedulerClock::Duration> seconds_header(const HttpResponse& response, std::string_view name) {
    const auto seconds = number_header(response, name);
    if (!seconds) return std::nullopt;
    return std::chrono::seconds(*seconds);
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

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
    const std::string_view path = parts ? std::string_view(parts->path) : *location;
    return path.find("blocked") != std::string_view::npos;
}

}  // namespace

ScheduledHttpClient::ScheduledHttpClient(std::shared_ptr<HttpClient> inner, const Endpoints& endpoints,
                                         SchedulerLimits limits, std::shared_ptr<const SchedulerClock> clock)
    : inner_(std::move(inner)),
      endpoints_(endpoints),
      limits_(limits),
      clock_(std::move(clock)),
      esi_(limits_.esi, clock_),
      zkill_(limits_.zkill, clock_) {}

Result<HttpResponse, HttpError> ScheduledHttpClient::send(const HttpRequest& request) {
    const std::uint64_t ticket = next_ticket_.fetch_add(1);
    HttpRequest hop = request;
    for (int hops = 0;; ++hops) {
        auto answer = send_one(hop, ticket);
        if (answer.ok()) answer->url = hop.url;
        if (!answer.ok() || hops >= limits_.redirect_hops) return answer;
        auto target = redirect_target(hop.url, *answer);
        if (!target) return answer;
        // Every hop is a GET without a body; the priority and the place in line stay.
        hop.method = "GET";
        hop.url = std::move(*target);
        hop.body.clear();
        std::erase_if(hop.headers, [](const auto& h) { return equal_ignoring_case(h.first, "Content-Type"); });
    }
}

Result<HttpResponse, HttpError> ScheduledHttpClient::send_one(const HttpRequest& request, std::uint64_t ticket) {
    RequestLane* lane = lane_for(request.url);
    if (lane == nullptr) return inner_->send(request);
    for (int attempt = 0;; ++attempt) {
        RequestLane::Turn turn = lane->wait_turn(request.priority, ticket, request.rank);
        auto answer = inner_->send(request);
        if (!answer.ok()) return answer;  // transport failures go back as they are
        const Verdict verdict = judge(*lane, request.url, *answer);
        turn.end(verdict.pause);
        if (!verdict.refused || attempt >= limits_.throttle_retries) return answer;
    }
}

ScheduledHttpClient::Verdict ScheduledHttpClient::judge(RequestLane& lane, const std::string& url,
                                                        const HttpResponse& response) {
    Verdict verdict;
    const auto backoff = [&] { return lane.take_backoff(limits_.first_backoff, limits_.longest_pause); };
    const long status = response.status;
    if (status == 420) {
        // ESI's error limit is spent: every route refuses until the window resets.
        verdict.refused = true;
        verdict.pause = seconds_header(response, "X-ESI-Error-Limit-Reset");
        if (!verdict.pause) verdict.pause = seconds_header(response, "Retry-After");
    } else if (status == 429 || status == 503 || blocked_redirect(url, response)) {
        verdict.refused = true;
        verdict.pause = seconds_header(response, "Retry-After");
    } else {
        lane.reset_backoff();
    }
    if (verdict.refused && !verdict.pause) verdict.pause = backoff();

    // Close to ESI's error limit: start nothing more until its window resets.
    const auto errors_left = number_header(response, "X-ESI-Error-Limit-Remain");
    if (errors_left && *errors_left <= limits_.esi_errors_left_floor) {
        if (const auto reset = seconds_header(response, "X-ESI-Error-Limit-Reset")) {
            verdict.pause = std::max(verdict.pause.value_or(SchedulerClock::Duration{}), *reset);
        }
    }
    if (verdict.pause) verdict.pause = std::min(*verdict.pause, limits_.longest_pause);
    return verdict;
}

std::optional<std::string> ScheduledHttpClient::redirect_target(const std::string& url,
                                                                const HttpResponse& response) const {
    if (!is_redirect(response.status) || blocked_redirect(url, response)) return std::nullopt;
    const auto location = header(response, "Location");
    if (!location) return std::nullopt;
    auto target = resolve_location(url, *location);
    if (!target || !same_origin(url, *target)) return std::nullopt;
    return target;
}

RequestLane* ScheduledHttpClient::lane_for(const std::string& url) {
    // The longer base wins, should one service's address start with the other's.
    const bool esi = starts_with(url, endpoints_.esi_base);
    const bool zkill = starts_with(url, endpoints_.zkill_base);
    if (esi && zkill) return endpoints_.esi_base.size() >= endpoints_.zkill_base.size() ? &esi_ : &zkill_;
    if (esi) return &esi_;
    if (zkill) return &zkill_;
    return nullptr;
}

const RequestLane& ScheduledHttpClient::lane(Service service) const {
    return service == Service::Esi ? esi_ : zkill_;
}

std::size_t ScheduledHttpClient::waiting(Service service) const { return lane(service).waiting(); }
std::size_t ScheduledHttpClient::in_flight(Service service) const { return lane(service).in_flight(); }

}  // namespace vigilor
