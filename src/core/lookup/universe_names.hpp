#pragma once
// The names of a paste's corporations and alliances in one round trip: ESI's
// POST /universe/names/ names up to a thousand ids at once, long before each group's own
// record (which alone carries the ticker) has been asked for.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lookup/api.hpp"
#include "core/records/caches.hpp"
#include "core/lookup/lookup_services.hpp"
#include "core/records/pilot.hpp"

namespace vigilor {

// ESI takes at most this many ids per /universe/names/ request.
inline constexpr std::size_t IDS_PER_NAMES_REQUEST = 1000;
// At most this many refused names requests per call of ask_universe_names (each spends one
// of ESI's errors); the groups' own records bring the names later anyway.
inline constexpr int NAMES_REFUSALS = 30;

// One element of ESI's answer.
struct UniverseName {
    std::string category;  // "corporation", "alliance", "character", ...
    uint64_t id = 0;
    std::string name;
    bool operator==(const UniverseName&) const = default;
};

HttpRequest universe_names_request(const Endpoints& ep, const std::vector<uint64_t>& ids);
Result<std::vector<UniverseName>, std::string> parse_universe_names(std::string_view body);
// One request for up to IDS_PER_NAMES_REQUEST ids. ESI refuses the whole request (404) when
// one of them does not resolve: an error with that status.
Result<std::vector<UniverseName>, ApiError> fetch_universe_names(HttpClient& http, const Endpoints& ep,
                                                                 const std::vector<uint64_t>& ids);

// The names of these ids, IDS_PER_NAMES_REQUEST a request. A refused request (404) is split
// in halves until the ids ESI refuses stand alone; those, and the ids of requests that failed
// otherwise, have no entry in the answer. `refused_alone`, when given, hears of each id ESI
// refused on its own.
std::vector<UniverseName> ask_universe_names(HttpClient& http, const Endpoints& ep, const std::vector<uint64_t>& ids,
                                             const std::function<void(uint64_t)>& refused_alone = {});

// A paste's groups whose names its pilots lack, with those pilots.
using PilotsByGroup = std::map<std::pair<Group, uint64_t>, std::vector<PilotHandle>>;

// Names every group of `groups` that its map does not know yet, all in one request (per
// thousand groups), and gives each of its pilots the name. Returns every group of `groups`
// in the order their own records are to be asked for the tickers: alliances before
// corporations, the most numerous first.
std::vector<std::pair<Group, uint64_t>> name_groups_at_once(HttpClient& http, const Endpoints& ep,
                                                            const PilotsByGroup& groups,
                                                            const Locked<CorporationMap>& corporations,
                                                            const Locked<AllianceMap>& alliances);

}  // namespace vigilor
