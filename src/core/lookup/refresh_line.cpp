/*
 * Ranks pilots by their standings and hands the waiting ones out lowest rank first, then by
 * arrival number. A push files a pilot under the rank it has at that moment; a take has the ranks
 * of all waiting pilots read again first when the latest reading is too old. Requests carry a rank
 * function rather than a number, so the rank can be asked for again while they wait.
 */
#include "core/lookup/refresh_line.hpp"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace vigilor {

int threat_rank(const Pilot& pilot) {
    const StandingsSummary summary = read_standings(pilot);
    if (summary.any_ignored()) return 3;
    bool bad = false;
    bool good = false;
    for (const auto& value : summary.by_kind) {
        if (!value) continue;
        bad |= value->level == StandingLevel::Terrible || value->level == StandingLevel::Bad;
        good |= value->level == StandingLevel::LightBlue || value->level == StandingLevel::DarkBlue;
    }
    // One bad standing outweighs any good one: Terrible beside DarkBlue gives 0.
    if (bad) return 0;
    return good ? 2 : 1;
}

std::function<int()> threat_rank_of(const PilotHandle& pilot) {
    // Shared by all copies of the returned function; until a first read succeeds it gives 1, the
    // rank of a pilot without standings.
    auto last = std::make_shared<std::atomic<int>>(1);
    return [pilot, last] {
        if (auto p = pilot->try_read()) last->store(threat_rank(**p));
        return last->load();
    };
}

Result<HttpResponse, HttpError> RankedHttp::send(const HttpRequest& request) {
    if (request.rank) return inner_.send(request);
    HttpRequest ranked = request;
    ranked.rank = rank_;
    return inner_.send(ranked);
}

namespace {

int clamped(int rank) { return rank < 0 ? 0 : rank > 3 ? 3 : rank; }

}  // namespace

void RefreshLine::push(PilotHandle pilot) {
    const int rank = clamped(rank_(*pilot->read()));  // read before the line's own lock
    std::scoped_lock lock(mutex_);
    waiting_[static_cast<std::size_t>(rank)].emplace(next_++, std::move(pilot));
}

void RefreshLine::rerank() {
    std::vector<std::pair<std::uint64_t, PilotHandle>> all;
    {
        std::scoped_lock lock(mutex_);
        for (const auto& by_arrival : waiting_) all.insert(all.end(), by_arrival.begin(), by_arrival.end());
    }
    std::vector<int> ranks;
    ranks.reserve(all.size());
    for (const auto& entry : all) ranks.push_back(clamped(rank_(*entry.second->read())));
    std::scoped_lock lock(mutex_);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::uint64_t arrival = all[i].first;
        auto& target = waiting_[static_cast<std::size_t>(ranks[i])];
        if (target.count(arrival)) continue;
        for (auto& by_arrival : waiting_) {
            // The node keeps its arrival number, so a pilot moved from rank 2 to rank 0 goes ahead
            // of those there that arrived later.
            auto node = by_arrival.extract(arrival);  // absent when another job took it meanwhile
            if (node) {
                target.insert(std::move(node));
                break;
            }
        }
    }
}

std::optional<PilotHandle> RefreshLine::take() {
    const Clock::time_point now = now_();
    bool due = false;
    {
        std::scoped_lock lock(mutex_);
        due = !ranked_at_ || now - *ranked_at_ >= RERANK_INTERVAL;
        // Set before the reading starts, so that jobs taking meanwhile go by the ranks already
        // filed instead of each reading every pilot again.
        if (due) ranked_at_ = now;
    }
    if (due) rerank();
    std::scoped_lock lock(mutex_);
    for (auto& by_arrival : waiting_) {
        if (by_arrival.empty()) continue;
        PilotHandle pilot = std::move(by_arrival.begin()->second);
        by_arrival.erase(by_arrival.begin());
        return pilot;
    }
    return std::nullopt;
}

std::size_t RefreshLine::size() const {
    std::scoped_lock lock(mutex_);
    std::size_t n = 0;
    for (const auto& by_arrival : waiting_) n += by_arrival.size();
    return n;
}

}  // namespace vigilor
