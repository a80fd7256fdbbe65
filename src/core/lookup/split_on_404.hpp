#pragma once
// Asking ESI about many ids on a route that refuses a whole request when one id in it is bad
// (the affiliations, the ids-to-names): its 404 says so. A refused request is split in halves
// until the refused ids stand alone. Any other failure is the request's own (a time-out, a
// 5xx, a 420 or 429 given up): splitting would spend ESI's error budget for nothing, so its
// ids go without an answer this time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "core/lookup/api.hpp"

namespace vigilor {
namespace split_on_404_detail {

template <class Entry, class Fetch, class RefusedAlone>
void ask_halves(std::vector<uint64_t> ids, int& refusals_left, Fetch& fetch, RefusedAlone& refused_alone,
                std::vector<Entry>& out) {
    if (ids.empty() || refusals_left <= 0) return;
    auto answer = fetch(ids);
    if (answer) {
        out.insert(out.end(), std::make_move_iterator(answer->begin()), std::make_move_iterator(answer->end()));
        return;
    }
    if (answer.error().status != 404) return;
    --refusals_left;
    if (ids.size() == 1) {
        refused_alone(ids.front());
        return;
    }
    const auto middle = ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 2);
    std::vector<uint64_t> second(middle, ids.end());
    ids.erase(middle, ids.end());
    ask_halves(std::move(ids), refusals_left, fetch, refused_alone, out);
    ask_halves(std::move(second), refusals_left, fetch, refused_alone, out);
}

}  // namespace split_on_404_detail

// The entries ESI gives for `ids`, asked `per_request` ids a request in their order, each
// request sent once. `fetch` sends one request: (const std::vector<uint64_t>&) ->
// Result<std::vector<Entry>, ApiError>. At most `refusals` refused requests are spent in all
// (each costs one of ESI's errors); the ids left when they run out go without an answer.
// `refused_alone(id)` hears of each id ESI refused on its own.
template <class Entry, class Fetch, class RefusedAlone>
std::vector<Entry> ask_split_on_404(const std::vector<uint64_t>& ids, std::size_t per_request, int refusals,
                                    Fetch fetch, RefusedAlone refused_alone) {
    std::vector<Entry> out;
    for (std::size_t start = 0; start < ids.size(); start += per_request) {
        const std::size_t end = std::min(ids.size(), start + per_request);
        split_on_404_detail::ask_halves(std::vector<uint64_t>(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                                              ids.begin() + static_cast<std::ptrdiff_t>(end)),
                                        refusals, fetch, refused_alone, out);
    }
    return out;
}

}  // namespace vigilor
