/*
 * Asks ESI for the corporations, alliances and factions of characters and writes them into pilots.
 * learn_affiliations groups the pilots by character id, leaving out those learned recently, and
 * ask_affiliations fetches the ids in batches. Each answer is put into the shared memory and then
 * into the pilots grouped under its id.
 */
#include "core/lookup/affiliation.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "core/lookup/split_on_404.hpp"

namespace vigilor {

bool apply_affiliation(Pilot& pilot, uint64_t corporation_id, uint64_t alliance_id) {
    bool changed = false;
    if (pilot.corp_id != corporation_id) {
        pilot.corp_id = corporation_id;
        pilot.corp_name.reset();
        pilot.corp_ticker.reset();
        changed = true;
    }
    // An alliance id of 0 can match while a name or ticker is still set; these are then cleared,
    // and that counts as a change.
    if (pilot.alliance_id != alliance_id || (alliance_id == 0 && (pilot.alliance_name || pilot.alliance_ticker))) {
        pilot.alliance_id = alliance_id;
        pilot.alliance_name.reset();
        pilot.alliance_ticker.reset();
        changed = true;
    }
    return changed;
}

bool apply_faction(Pilot& pilot, uint64_t faction_id) {
    if (pilot.faction_id == faction_id) return false;
    pilot.faction_id = faction_id;
    return true;
}

std::vector<AffiliationEntry> ask_affiliations(HttpClient& http, const Endpoints& ep,
                                               const std::vector<uint64_t>& character_ids,
                                               NotCharacters* not_characters) {
    const std::vector<uint64_t> ids = not_characters ? not_characters->without_known(character_ids) : character_ids;
    return ask_split_on_404<AffiliationEntry>(
        ids, AFFILIATIONS_PER_REQUEST, AFFILIATION_REFUSALS,
        [&](const std::vector<uint64_t>& batch) { return fetch_affiliations(http, ep, batch); },
        [not_characters](uint64_t id) {  // ESI's word that this id is not a character
            if (not_characters) not_characters->mark(id);
        });
}

void learn_affiliations(const LookupServices& services, const std::vector<PilotHandle>& ready,
                        const ChangedFlag& pilots_changed) {
    AffiliationMemory& learned = services.memory->affiliations;
    std::map<uint64_t, std::vector<PilotHandle>> by_id;
    for (const auto& handle : ready) {
        const uint64_t id = handle->read()->eve_id;
        // Several handles may carry the same id; grouping them asks for it once and lets one
        // answer fill them all.
        if (!learned.fresh(id)) by_id[id].push_back(handle);
    }
    if (by_id.empty()) return;
    std::vector<uint64_t> ids;
    for (const auto& entry : by_id) ids.push_back(entry.first);
    for (const auto& entry : ask_affiliations(*services.http, services.endpoints, ids, &services.memory->not_characters)) {
        auto found = by_id.find(entry.character_id);
        // An answer for an id that was not asked is ignored.
        if (found == by_id.end()) continue;
        const Affiliation affiliation{entry.corporation_id, entry.alliance_id.value_or(0), entry.faction_id.value_or(0)};
        learned.remember(entry.character_id, affiliation);
        for (const auto& pilot : found->second) {
            // The write lock covers one pilot at a time and is released at the end of each pass.
            auto p = pilot->write();
            apply_affiliation(*p, affiliation.corporation_id, affiliation.alliance_id);
            apply_faction(*p, affiliation.faction_id);
        }
    }
    // Raised once after the whole round, whether or not an answer altered a pilot.
    pilots_changed->store(true);
}

}  // namespace vigilor
