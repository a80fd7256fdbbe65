/*
 * Turns character ids into corporation and alliance ids, stores them in pilots, and finds the
 * groups' names and tickers. Character ids are asked in batches, and a refused batch is halved to
 * isolate the ids at fault. A changed group id clears the pilot's old name and ticker. New ones
 * come from the shared map or a request, and are stored only while the pilot still has the id they
 * belong to.
 */
#include "affiliation.hpp"

#include <algorithm>
#include <utility>

namespace vigilor {
namespace {

bool refused(const ApiError& error) {
    // 420 and 429 are the service's limits, not a verdict on the ids.
    return error.status >= 400 && error.status < 500 && error.status != 420 && error.status != 429;
}

void ask_batch(HttpClient& http, const Endpoints& ep, std::vector<uint64_t> ids, int& refusals_left,
               std::vector<AffiliationEntry>& out) {
    // The budget is passed by reference through the recursion and across batches; once it is
    // spent, the remaining ids go unasked.
    if (ids.empty() || refusals_left <= 0) return;
    auto answer = fetch_affiliations(http, ep, ids);
    if (answer) {
        for (auto& entry : *answer) out.push_back(entry);
        return;
    }
    // Only a refusal points to the ids themselves, so after other failures splitting is pointless.
    if (!refused(answer.error())) return;
    --refusals_left;
    if (ids.size() == 1) return;  // this id is not a character
    // One bad id among 8 costs four refusals, for groups of 8, 4, 2 and 1. The second half is
    // copied out before erase removes it.
    const auto middle = ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 2);
    std::vector<uint64_t> second(middle, ids.end());
    ids.erase(middle, ids.end());
    ask_batch(http, ep, std::move(ids), refusals_left, out);
    ask_batch(http, ep, std::move(second), refusals_left, out);
}

}  // namespace

bool apply_affiliation(Pilot& pilot, uint64_t corporation_id, uint64_t alliance_id) {
    bool changed = false;
    if (pilot.corp_id != corporation_id) {
        pilot.corp_id = corporation_id;
        pilot.corp_name.reset();
        pilot.corp_ticker.reset();
        changed = true;
    }
    // The second condition clears a name or ticker left on a pilot whose alliance id was already
    // 0.
    if (pilot.alliance_id != alliance_id || (alliance_id == 0 && (pilot.alliance_name || pilot.alliance_ticker))) {
        pilot.alliance_id = alliance_id;
        pilot.alliance_name.reset();
        pilot.alliance_ticker.reset();
        changed = true;
    }
    return changed;
}

std::vector<AffiliationEntry> ask_affiliations(HttpClient& http, const Endpoints& ep,
                                               const std::vector<uint64_t>& character_ids) {
    std::vector<AffiliationEntry> out;
    int refusals_left = AFFILIATION_REFUSALS;
    for (std::size_t start = 0; start < character_ids.size(); start += AFFILIATIONS_PER_REQUEST) {
        const std::size_t end = std::min(character_ids.size(), start + AFFILIATIONS_PER_REQUEST);
        ask_batch(http, ep,
                  std::vector<uint64_t>(character_ids.begin() + static_cast<std::ptrdiff_t>(start),
                                        character_ids.begin() + static_cast<std::ptrdiff_t>(end)),
                  refusals_left, out);
    }
    return out;
}

std::optional<TickerName> group_names(HttpClient& http, const Endpoints& ep, LookupMemory* memory, Group group,
                                      Locked<CorporationMap>& map, uint64_t id) {
    // The handle from read() goes out of scope with each call, so it is not held during the
    // request or when map.write() is called.
    const auto known = [&]() -> std::optional<TickerName> {
        auto entries = map.read();
        if (auto it = entries->find(id); it != entries->end()) return it->second;
        return std::nullopt;
    };
    if (auto found = known()) return found;
    if (memory && !memory->begin_group(group, id)) return known();  // another caller asked
    std::optional<TickerName> names = known();  // it may have arrived meanwhile
    if (!names) {
        if (auto answer = fetch_ticker_name(http, ep, group, id)) {
            names = TickerName{answer->ticker, answer->name};
            map.write()->insert_or_assign(id, *names);
        }
    }
    // Reached after a failed request too, so a successful begin_group gets its matching call.
    if (memory) memory->finish_group(group, id);
    return names;
}

bool store_group_names(const PilotHandle& pilot, Group group, uint64_t id, const TickerName& names) {
    const bool corp = group == Group::Corporation;
    {
        auto p = pilot->write();
        if ((corp ? p->corp_id : p->alliance_id) != id) return false;
        (corp ? p->corp_name : p->alliance_name) = names.name;
    }
    // The first handle is gone by now and the id may have changed in between, so it is tested
    // again before the ticker is written.
    auto p = pilot->write();
    if ((corp ? p->corp_id : p->alliance_id) != id) return false;
    (corp ? p->corp_ticker : p->alliance_ticker) = names.ticker;
    return true;
}

}  // namespace vigilor
