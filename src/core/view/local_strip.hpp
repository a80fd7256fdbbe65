#pragma once
// The shape of the Local: the table's pilots by alliance (or by corporation for those in
// no alliance), most numerous first, in the colour of the user's standing toward each; then
// the militias present, in their factions' colours. The pilots whose corporation is not known
// yet make one group of their own ("? 12"), so that the counts add up to the table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/caches.hpp"
#include "core/records/colour.hpp"
#include "core/records/faction.hpp"
#include "core/records/pilot.hpp"
#include "core/records/standings.hpp"

namespace vigilor {

// The label of a group whose name and ticker have not arrived yet.
inline constexpr std::string_view UNNAMED_GROUP = "\u2026";

// One group of the strip: an alliance, a corporation in no alliance (id 0: the pilots whose
// corporation is not known yet), or a faction's militia.
enum class StripKind : uint8_t { Corporation, Alliance, Militia };
struct StripFilter {
    StripKind kind = StripKind::Alliance;
    uint64_t id = 0;  // the alliance's, the corporation's or the faction's
    bool operator==(const StripFilter&) const = default;
};

struct StripCount {
    std::string label;
    std::size_t count = 0;
    bool operator==(const StripCount&) const = default;
};

struct StripGroup {
    StripFilter key;
    std::string label;               // ticker or name as the tickers switch says; UNNAMED_GROUP until known
    std::size_t count = 0;           // pilots shown in the table
    std::size_t ignored = 0;         // pilots hidden as ignored, counted apart
    Colour colour;                   // of the user's standing toward the group; a militia's: its faction's
    // Most numerous first: a group's corporations; a militia's alliances (or corporations in
    // no alliance).
    std::vector<StripCount> corporations;
    PilotHandle member;              // one of its pilots: the standings menu acts through it (none for "?" or a militia)
    std::string name;                // a militia's faction name, heading its tooltip
};

// The label of the group of pilots whose corporation is not known yet.
inline constexpr std::string_view UNKNOWN_GROUP_LABEL = "?";

struct LocalStrip {
    std::vector<StripGroup> groups;  // most numerous first, then by label
    std::vector<StripGroup> militias;  // shown after the groups: most numerous first, then by label
};

// The groups and militias of `pilots` (the table's rows). Pilots hidden as ignored count apart.
LocalStrip build_local_strip(const std::vector<PilotHandle>& pilots, const Standings& standings,
                             bool use_ticker_names, bool show_ignored, const FactionNames& factions);

// "GA1 12", or "GA1 12 (+3 ignored)".
std::string group_text(const StripGroup& group);
// "+7 more"
std::string more_text(std::size_t rest);
// "… 37 waiting for statistics"
std::string waiting_text(std::size_t waiting);

// Whether the pilot belongs to the group (or fights in the militia).
bool in_group(const Pilot& pilot, const StripFilter& group);

// A click on a group: shows only its pilots, or everyone again when it was the one shown.
void click_group(std::optional<StripFilter>& filter, const StripFilter& clicked);

}  // namespace vigilor
