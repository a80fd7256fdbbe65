#pragma once
// The order in which waiting pilots are refreshed: the most threatening first, first come
// first served among equals, decided when a pilot's turn comes rather than when it arrived.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "core/lookup/http.hpp"
#include "core/records/pilot.hpp"

namespace vigilor {

// A pilot's place among waiting refreshes, lower first: 0 when a Terrible or Bad standing
// applies (personal, corporation or alliance), 1 with no standing or Neutral, 2 with Good
// or Excellent, 3 when the pilot is ignored (hidden from the table).
int threat_rank(const Pilot& pilot);

// The rank of the pilot as it stands when asked, for a request's `rank`. Never blocks: while
// the pilot is being written, the rank last read is given.
std::function<int()> threat_rank_of(const PilotHandle& pilot);

// Sends every request through `inner` with the rank of one pilot.
class RankedHttp final : public HttpClient {
public:
    RankedHttp(HttpClient& inner, std::function<int()> rank) : inner_(inner), rank_(std::move(rank)) {}
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override;

private:
    HttpClient& inner_;
    std::function<int()> rank_;
};

// Pilots waiting for a refresh step, shared by the jobs that take them.
class RefreshLine {
public:
    void push(PilotHandle pilot);
    // The waiting pilot of the lowest threat rank at this moment, the earliest among equals.
    std::optional<PilotHandle> take();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::uint64_t next_ = 0;
    std::map<std::uint64_t, PilotHandle> waiting_;  // by arrival
};

}  // namespace vigilor
