#pragma once
// The map window's view-model: which system is in the middle (the followed character's, or
// one the player clicked until that character jumps), the layout kept until the centre or the
// distance changes, and how the intel lights each system.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/intel/intel_watch.hpp"
#include "core/intel/star_map.hpp"
#include "core/records/colour.hpp"
#include "core/records/pilot.hpp"
#include "core/view/map_layout.hpp"

namespace vigilor {

// A clear shows green this long.
inline constexpr std::chrono::minutes CLEAR_SHOWN{10};

struct SystemLight {
    Colour fill;              // red fading to grey by the sighting's age, or a clear's green
    std::size_t pilots = 0;   // pilots reported there since the last clear
};

// Every system the latest reports light: the newest report of each decides (a sighting while
// the report is kept, a clear for CLEAR_SHOWN); the pilots are those of its sightings since its
// last clear, each once.
std::unordered_map<SystemId, SystemLight> map_lights(const IntelWatch& watch,
                                                     const std::map<std::uint64_t, std::vector<PilotHandle>>& pilots,
                                                     GameClock::time_point now);

// A system's security as the game shows it ("0.5", "-0.3"; above 0 and below 0.05 shows 0.1)
// and in the game's colour for it.
std::string system_security_text(double security);
Colour system_security_colour(double security);

// Which character the map follows and where it is centred. A logged-off character is never
// followed.
class MapFollow {
public:
    // The character followed: the one chosen while it is logged in, else the one that moved
    // (or logged in) last of those in a system the map knows, else of those logged in.
    const CharacterPlace* followed(const IntelWatch& watch) const;
    // The middle of the map: a clicked system until the followed character moves, else its
    // system; none while no character's system is known (or it is a wormhole system the map
    // does not know).
    std::optional<SystemId> centre(const IntelWatch& watch);
    void follow(std::string character);    // the player's choice; it stays followed
    void pin(SystemId system, const IntelWatch& watch);  // a click on a system
    void unpin() { pinned_.reset(); }      // back to following the character
    bool pinned() const { return pinned_.has_value(); }
    const std::optional<std::string>& chosen() const { return chosen_; }

private:
    std::optional<std::string> chosen_;
    std::optional<SystemId> pinned_;
    std::optional<SystemId> pinned_from_;  // where the followed character was at the click
};

// The latest layout, worked out again only for another centre, distance or label size.
class MapLayoutCache {
public:
    const MapLayout& get(const StarMap& map, SystemId centre, int jumps, float label_key, const LabelWidth& width);
    std::size_t computed() const { return computed_; }

private:
    std::optional<std::tuple<SystemId, int, float>> key_;
    MapLayout layout_;
    std::size_t computed_ = 0;
};

struct MapViewState {
    MapFollow follow;
    MapLayoutCache layouts;
};

}  // namespace vigilor
