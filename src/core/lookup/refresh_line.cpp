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
    if (bad) return 0;
    return good ? 2 : 1;
}

std::function<int()> threat_rank_of(const PilotHandle& pilot) {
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

void RefreshLine::push(PilotHandle pilot) {
    std::scoped_lock lock(mutex_);
    waiting_.emplace(next_++, std::move(pilot));
}

std::optional<PilotHandle> RefreshLine::take() {
    for (;;) {
        std::vector<std::pair<std::uint64_t, PilotHandle>> snapshot;
        {
            std::scoped_lock lock(mutex_);
            if (waiting_.empty()) return std::nullopt;
            snapshot.assign(waiting_.begin(), waiting_.end());
        }
        // Ranks are read with no lock of the line held: one lock at a time.
        std::uint64_t best = snapshot.front().first;
        int best_rank = 4;
        for (const auto& [arrival, pilot] : snapshot) {
            const int rank = threat_rank(*pilot->read());
            if (rank < best_rank) {
                best = arrival;
                best_rank = rank;
                if (rank == 0) break;
            }
        }
        std::scoped_lock lock(mutex_);
        auto it = waiting_.find(best);
        if (it == waiting_.end()) continue;  // another job took it meanwhile
        PilotHandle pilot = std::move(it->second);
        waiting_.erase(it);
        return pilot;
    }
}

std::size_t RefreshLine::size() const {
    std::scoped_lock lock(mutex_);
    return waiting_.size();
}

}  // namespace vigilor
