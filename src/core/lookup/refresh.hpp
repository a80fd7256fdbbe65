#pragma once
// Brings one pilot's remote data up to date: statistics, corporation and alliance,
// cyno flag from recent losses, ships flown in recent kills.
#include <array>
#include <cstdint>

#include "core/records/caches.hpp"
#include "core/lookup/lookup_services.hpp"
#include "core/lookup/http.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "core/records/pilot.hpp"
#include "core/records/timestamp.hpp"

namespace vigilor {

inline constexpr uint64_t REFRESH_INTERVAL = 7200;  // seconds
inline constexpr std::size_t RECENT_MAILS = 5;
inline constexpr std::array<uint64_t, 3> CYNO_ITEM_TYPES = {21096, 28646, 52694};

// Whether a pilot with these values is refreshed at `now`. Exactly REFRESH_INTERVAL
// seconds is due. A last_sync later than `now` (the clock went back) counts as due, so the
// refresh stores a sane time again instead of leaving the pilot stale until the clock catches up.
bool refresh_due(bool syncd, Timestamp last_sync, Timestamp now);

// Takes each lock for one short step and never across a request, never two at once.
// Returns true when statistics were stored. Prints request failures on standard output.
// Killmails come from the kill lists' own entries when zKillboard embedded them, else from
// `killmails` (when given), else from ESI, and those fetched are kept in `killmails`.
// With `memory`: the statistics route it learned is used, ESI's affiliation learned within
// AFFILIATION_KEPT wins over the statistics' corporation and alliance, names are asked once
// per id at a time, ship types too (a refresh waits for another's answer about the same
// type), and a ship type ESI refused on its own (404) is not asked again in the run.
bool refresh_pilot(HttpClient& http, const Endpoints& endpoints, const PilotHandle& pilot,
                   const SharedCorporationMap& corporations, const SharedAllianceMap& alliances,
                   const SharedShipMap& ships, const ChangedFlag& pilots_changed,
                   KillmailCache* killmails = nullptr, LookupMemory* memory = nullptr);

// refresh_pilot in two halves, so that a caller may let other pilots' statistics go
// before this pilot's lists. The first half (freshness, statistics, corporation and
// alliance) returns true when statistics were stored and the second half is to follow:
// recent losses and kills, the cyno flag, the ships flown and pilots_changed.
bool refresh_statistics(HttpClient& http, const Endpoints& endpoints, const PilotHandle& pilot,
                        const SharedCorporationMap& corporations, const SharedAllianceMap& alliances,
                        LookupMemory* memory = nullptr);
void refresh_recent(HttpClient& http, const Endpoints& endpoints, const PilotHandle& pilot,
                    const SharedShipMap& ships, const ChangedFlag& pilots_changed, KillmailCache* killmails,
                    LookupMemory* memory = nullptr);

}  // namespace vigilor
