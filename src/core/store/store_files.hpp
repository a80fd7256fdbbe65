#pragma once
// The five store files of the data directory: what they hold, how they are read and written.
//
//   pilots.json          every known pilot, pretty, in byte order of the names
//   standings.json       the user's standings, pretty
//   ship_map.dat         ship type id -> name, compact, in numeric id order
//   corporation_map.dat  corporation id -> [ticker, name], compact, in numeric id order
//   alliance_map.dat     alliance id -> [ticker, name], compact, in numeric id order
//
// Reading is strict: a key given twice, a missing required key, a value of the wrong kind,
// an unknown level/visibility/kind name or trailing content makes the whole file unreadable.
// Id keys of the caches must be canonical decimal numbers that fit 64 bits: digits only, no
// sign, no leading zero (except "0" itself), so that every id has exactly one spelling.
//
// Loads never fail: a missing file gives an empty value; a file that exists but cannot be read
// or parsed also gives an empty value, after it has been moved aside (see keep_unreadable) so
// that the next save does not destroy it. Saves replace the file atomically and return the
// system's error text on failure.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/caches.hpp"
#include "core/records/locked.hpp"
#include "core/records/pilot.hpp"
#include "core/records/result.hpp"
#include "core/records/standings.hpp"

namespace vigilor {

inline constexpr std::string_view PILOTS_FILE = "pilots.json";
inline constexpr std::string_view STANDINGS_FILE = "standings.json";
inline constexpr std::string_view SHIPS_FILE = "ship_map.dat";
inline constexpr std::string_view CORPORATIONS_FILE = "corporation_map.dat";
inline constexpr std::string_view ALLIANCES_FILE = "alliance_map.dat";

// --- Text forms (no file access) ---

// Reads a pilots.json array, handing each pilot to `sink` in file order. Returns false when
// any part is unreadable; pilots handed over before the fault are then to be discarded.
bool parse_pilots(std::string_view text, const std::function<void(Pilot&&)>& sink);
std::optional<std::vector<Pilot>> parse_pilots(std::string_view text);
// The store as pilots.json text: the array of pilots, pretty.
std::string pilots_text(const std::vector<Pilot>& pilots);

std::optional<Standings> parse_standings(std::string_view text);
std::string standings_text(const Standings& standings);

std::optional<ShipMap> parse_ship_map(std::string_view text);
std::string ship_map_text(const ShipMap& ships);

// corporation_map.dat and alliance_map.dat share one form.
std::optional<CorporationMap> parse_ticker_map(std::string_view text);
std::string ticker_map_text(const CorporationMap& map);

// Parses a cache id key: canonical decimal, fits 64 bits.
std::optional<uint64_t> parse_id_key(std::string_view key);

// --- Loading from the data directory ---

Standings load_standings(const std::filesystem::path& dir);
// A later pilot of the same name replaces an earlier one; one bad pilot empties the store.
PilotMap load_pilots(const std::filesystem::path& dir);
CorporationMap load_corporations(const std::filesystem::path& dir);
AllianceMap load_alliances(const std::filesystem::path& dir);
ShipMap load_ships(const std::filesystem::path& dir);

// --- Saving into the data directory ---

// Copies each pilot under its read lock, one pilot at a time, and writes it out.
Status<std::string> save_pilots(const std::filesystem::path& dir, const PilotMap& store);
// The same for the store's handles taken in name order (a snapshot of the store that a
// background save can walk while the store grows).
Status<std::string> save_pilot_handles(const std::filesystem::path& dir, const std::vector<PilotHandle>& pilots);
Status<std::string> save_standings(const std::filesystem::path& dir, const Standings& standings);
// These copy the map under its read lock, then write the copy with no lock held.
Status<std::string> save_corporations(const std::filesystem::path& dir, const Locked<CorporationMap>& map);
Status<std::string> save_alliances(const std::filesystem::path& dir, const Locked<AllianceMap>& map);
Status<std::string> save_ships(const std::filesystem::path& dir, const Locked<ShipMap>& map);

}  // namespace vigilor
