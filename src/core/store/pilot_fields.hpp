#pragma once
// The keys of a pilot in "pilots.json", in their written order, shared by its reader and writer.
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vigilor::pilot_fields {

enum Field : unsigned {
    NAME, EVE_ID, CORP_ID, CORP_TICKER, CORP_NAME, ALLIANCE_NAME, ALLIANCE_TICKER, ALLIANCE_ID,
    SYNCD, LAST_SYNC, IS_CYNO, KILLS, LOSSES, DANGER_RATIO, LAST_SEEN, LAST_SEEN_OLD, STANDING,
    GANG_SIZE, GANG_RATIO, RECENT_SHIPS, CYNO, FC, BAIT, GANKER_COUNT, AWOX_COUNT, SHIPS_90_DAYS,
    SEC_STATUS, FACTION_ID, FIELD_COUNT
};
inline constexpr std::array<std::string_view, FIELD_COUNT> FIELD_NAMES = {
    "name", "eve_id", "corp_id", "corp_ticker", "corp_name", "alliance_name", "alliance_ticker",
    "alliance_id", "syncd", "last_sync", "is_cyno", "kills", "losses", "danger_ratio", "last_seen",
    "last_seen_old", "standing", "gang_size", "gang_ratio", "recent_ships", "cyno", "fc", "bait",
    "ganker_count", "awox_count", "ships_90_days", "sec_status", "faction_id"};

constexpr uint64_t bit(Field f) { return uint64_t{1} << f; }
inline constexpr uint64_t REQUIRED = bit(NAME) | bit(EVE_ID) | bit(CORP_ID) | bit(ALLIANCE_ID) |
                                     bit(SYNCD) | bit(LAST_SYNC) | bit(IS_CYNO) | bit(LAST_SEEN) |
                                     bit(GANG_SIZE) | bit(GANG_RATIO) | bit(RECENT_SHIPS);

inline constexpr std::array<std::string_view, 2> TIMESTAMP_KEYS = {"secs_since_epoch", "nanos_since_epoch"};
inline constexpr std::array<std::string_view, 2> SHIP_KEYS = {"eve_id", "name"};
inline constexpr std::array<std::string_view, 4> CYNO_KEYS = {"count", "standard", "covert", "industrial"};
inline constexpr std::array<std::string_view, 2> FC_KEYS = {"level", "score"};
inline constexpr std::array<std::string_view, 2> BAIT_KEYS = {"level", "count"};
inline constexpr std::array<std::string_view, 3> SHIP_90_KEYS = {"eve_id", "name", "appearances"};

inline constexpr uint64_t NANOS_MAX = 999'999'999;
// The security status is a JSON number within this range (files written before kept the
// number's text, "-2.35", which still reads).
inline constexpr double SEC_STATUS_MIN = -10.0;
inline constexpr double SEC_STATUS_MAX = 5.0;

// The older text form: the whole text one decimal number.
inline std::optional<double> sec_status_from_text(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace vigilor::pilot_fields
