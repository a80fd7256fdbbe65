#pragma once
// The user's standings toward pilots, corporations and alliances.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/records/colour.hpp"

namespace vigilor {

struct Pilot;

enum class StandingLevel : uint8_t { None = 0, Terrible = 1, Bad = 2, Neutral = 3, LightBlue = 4, DarkBlue = 5 };
enum class Visibility : uint8_t { Visible = 0, Ignored = 1 };
enum class StandingKind : uint8_t { Personal = 0, Corporation = 1, Alliance = 2 };

inline constexpr std::array<StandingLevel, 6> ALL_LEVELS = {
    StandingLevel::None, StandingLevel::Terrible, StandingLevel::Bad,
    StandingLevel::Neutral, StandingLevel::LightBlue, StandingLevel::DarkBlue};
inline constexpr std::array<StandingKind, 3> ALL_KINDS = {
    StandingKind::Personal, StandingKind::Corporation, StandingKind::Alliance};

// What the user sees of a level: menu label, lower-case name (tooltips), icon and colour.
struct LevelInfo {
    std::string_view stored_name;
    std::string_view menu_label;
    std::string_view lower_name;
    std::string_view icon;
    Colour colour;
};
const LevelInfo& level_info(StandingLevel level);

std::string_view stored_name(Visibility v);
std::string_view stored_name(StandingKind k);
std::optional<StandingLevel> level_from_stored(std::string_view name);
std::optional<Visibility> visibility_from_stored(std::string_view name);
std::optional<StandingKind> kind_from_stored(std::string_view name);

struct StandingEntry {
    StandingKind kind = StandingKind::Personal;
    StandingLevel level = StandingLevel::None;
    Visibility visibility = Visibility::Visible;
    bool operator==(const StandingEntry&) const = default;
};

struct StandingValue {
    StandingLevel level = StandingLevel::None;
    Visibility visibility = Visibility::Visible;
    bool operator==(const StandingValue&) const = default;
};

using StandingMap = std::unordered_map<std::string, StandingValue>;

struct Standings {
    StandingMap pilots;
    StandingMap corporations;
    StandingMap alliances;

    StandingMap& map_for(StandingKind kind);
    const StandingMap& map_for(StandingKind kind) const;
    size_t total() const { return pilots.size() + corporations.size() + alliances.size(); }
};

// The key of `kind` for this pilot: its name, corp_name or alliance_name (absent names give none).
std::optional<std::string> standing_key(StandingKind kind, const Pilot& pilot);

// Both need the pilot under its write lock. With no key (name not known yet) nothing changes.
void set_level(Standings& standings, StandingKind kind, Pilot& pilot, StandingLevel level);
void set_ignored(Standings& standings, StandingKind kind, Pilot& pilot, bool ignored);

// Copies the standings into the pilot's list: the personal entry when the pilots' map names
// the pilot (otherwise its own entry stays), the corporation and alliance entries for its
// corp_name and alliance_name. Returns true when the pilot's list changed.
bool sync_pilot_standings(const Standings& standings, Pilot& pilot);

// Per kind, the first entry of that kind in the pilot's list.
struct StandingsSummary {
    std::array<std::optional<StandingValue>, 3> by_kind;
    const std::optional<StandingValue>& operator[](StandingKind k) const {
        return by_kind[static_cast<size_t>(k)];
    }
    bool any_ignored() const;
};
StandingsSummary read_standings(const Pilot& pilot);
bool is_hidden(const Pilot& pilot, bool show_ignored);

}  // namespace vigilor
