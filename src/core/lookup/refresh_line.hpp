#pragma once
// The order in which waiting pilots are refreshed: the most threatening first, first come
// first served among equals, decided when a pilot's turn comes rather than when it arrived.
#include <array>
#include <chrono>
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

// How stale the ranks of waiting pilots may be when the next one is taken. A pilot's rank is
// read when it joins the line, and all are read again when the next is taken this long after
// the last reading: a take costs a look at four ranks rather than a read of every waiting
// pilot, and a standing set while a large paste waits still moves its pilots within this time.
inline constexpr std::chrono::milliseconds RERANK_INTERVAL{250};

// Pilots waiting for a refresh step, shared by the jobs that take them.
class RefreshLine {
public:
    using Clock = std::chrono::steady_clock;
    using Rank = std::function<int(const Pilot&)>;

    explicit RefreshLine(Rank rank = threat_rank, std::function<Clock::time_point()> now = Clock::now)
        : rank_(std::move(rank)), now_(std::move(now)) {}

    void push(PilotHandle pilot);
    // The waiting pilot of the lowest threat rank (as of the latest reading, at most
    // RERANK_INTERVAL old), the earliest among equals.
    std::optional<PilotHandle> take();
    std::size_t size() const;

private:
    static constexpr int RANKS = 4;
    // Reads every waiting pilot's rank (no lock of the line held while a pilot is read) and
    // files the pilots again under what was read.
    void rerank();

    const Rank rank_;
    const std::function<Clock::time_point()> now_;
    mutable std::mutex mutex_;
    std::uint64_t next_ = 0;
    // By rank, each by arrival.
    std::array<std::map<std::uint64_t, PilotHandle>, RANKS> waiting_;
    std::optional<Clock::time_point> ranked_at_;  // the latest reading of every rank
};

}  // namespace vigilor
