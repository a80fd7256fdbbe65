#pragma once
// Corporations and alliances: ESI's affiliation answers for many characters at once, and
// the ids stored into pilots.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/lookup/api.hpp"
#include "core/lookup/lookup_services.hpp"
#include "core/lookup/not_characters.hpp"
#include "core/records/pilot.hpp"

namespace vigilor {

// At most this many refused affiliation requests per call of ask_affiliations: each one
// spends one of ESI's errors, and the statistics bring the ids later anyway.
inline constexpr int AFFILIATION_REFUSALS = 30;

// Sets the pilot's corporation and alliance ids. When an id changes, its name and ticker
// are dropped (to be looked up anew); an alliance id of 0 leaves them absent. Needs the
// write lock; returns true when anything changed.
bool apply_affiliation(Pilot& pilot, uint64_t corporation_id, uint64_t alliance_id);
// Sets the faction whose militia the pilot fights for (0: none). Needs the write lock; returns
// true when it changed.
bool apply_faction(Pilot& pilot, uint64_t faction_id);

// The affiliations of these characters, AFFILIATIONS_PER_REQUEST a request, each request
// sent once. ESI's 404 for a request means that some id in it is not a character: such a
// request is split in halves until the refused ids stand alone. Any other failure is the
// request's own (a split would spend ESI's error budget for nothing): its ids go without an
// answer this time. With `not_characters`, the ids set apart are marked there, and ids marked
// already are not asked.
std::vector<AffiliationEntry> ask_affiliations(HttpClient& http, const Endpoints& ep,
                                               const std::vector<uint64_t>& character_ids,
                                               NotCharacters* not_characters = nullptr);

// The corporations, alliances and militias of these pilots from ESI, for those whose
// affiliation was not learned within the hour and whose id ESI has not set apart as not a
// character in this run; stored into the pilots at once.
void learn_affiliations(const LookupServices& services, const std::vector<PilotHandle>& ready,
                        const ChangedFlag& pilots_changed);

}  // namespace vigilor
