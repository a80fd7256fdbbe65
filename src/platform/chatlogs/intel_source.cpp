/*
 * Loads the star map and the ship names on a background thread, gives them to the board and then
 * drives the chat-log feed, all from follow(). follow() starts the reading, collect() picks up its
 * result without waiting, and the feed is made only when the map is there and the intel is on.
 * From then on take() and status() pass through to the feed; before that status() answers from the
 * outcome of the reading.
 */
#include "intel_source.hpp"

#include <utility>

#include "core/intel/location.hpp"
#include "core/records/diagnostics.hpp"
#include "platform/map_data/embedded_map.hpp"
#include "platform/map_data/embedded_ship_types.hpp"

namespace vigilor::chatlogs {

IntelSource::CarriedData IntelSource::CarriedData::embedded() {
    return {embedded_star_map(), embedded_ship_types()};
}

IntelSource::IntelSource(std::function<void()> wake, ChatLogsSearch search, ChatLogReaderOptions options,
                         CarriedData data)
    : wake_(std::move(wake)), search_(std::move(search)), options_(std::move(options)), data_(data) {}

// The feed first (its readers ask the map), then a reading still under way.
IntelSource::~IntelSource() {
    feed_.reset();
    if (loading_.valid()) loading_.wait();
}

// On a thread of its own: some 10 ms in a release build, many more under the sanitizers.
IntelSource::Loaded IntelSource::load(CarriedData data) {
    Loaded out;
    auto map = StarMap::parse(data.star_map);
    if (!map) {
        out.problem = "the star map the program carries does not read: " + map.error();
        return out;
    }
    out.map = std::make_shared<const StarMap>(std::move(map).value());
    auto ships = ShipTypeNames::parse(data.ship_types);
    // Names that do not parse leave `ships` null and the map still usable; only a bad map fills
    // `problem`.
    if (ships) out.ships = std::make_shared<const ShipTypeNames>(std::move(ships).value());
    else diagnostic("intel: the ship type names the program carries do not read: " + ships.error());
    return out;
}

// Takes the map once its reading is over.
void IntelSource::collect() {
    if (loaded_ || !loading_.valid()) return;
    if (loading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    carried_ = loading_.get();
    // Set after a failed reading too, so that status() can tell a failure from a reading still
    // under way.
    loaded_ = true;
    if (!carried_.problem.empty()) diagnostic("intel: " + carried_.problem);
}

void IntelSource::follow(ThreatBoard& board, SteadyTime now) {
    const Configuration& config = board.configuration;
    intel_on_ = config.watch_intel;
    if ((config.watch_intel || config.show_map) && !loading_.valid()) {
        // The thread gets copies of the texts' views and of wake, and touches no member of this
        // object.
        loading_ = std::async(std::launch::async, [data = data_, wake = wake_] {
            Loaded loaded = load(data);
            if (wake) wake();
            return loaded;
        });
    }
    collect();
    const std::shared_ptr<const StarMap>& map = carried_.map;
    if (map && !board.intel.map) {
        board.intel.map = map;
        board.intel.ships = carried_.ships;
    }
    if (!feed_ && !(map && config.watch_intel)) return;
    if (!feed_) {
        // Holds its own share of the map, so the map lives as long as a reader can still call
        // this.
        KeepOld where_am_i = [map](const ChatMessage& m) { return location_change(m.author, m.text, *map).has_value(); };
        feed_ = std::make_unique<IntelFeed>(wake_, std::move(where_am_i), search_, options_);
    }
    // A feed once made is kept; switching the intel off goes through here as a false, which makes
    // it stop its readers.
    feed_->follow(map && config.watch_intel, config.chat_logs_dir, config.intel_channels, now);
}

std::vector<ChatMessage> IntelSource::take() { return feed_ ? feed_->take() : std::vector<ChatMessage>{}; }

IntelFeedStatus IntelSource::status() const {
    if (feed_) return feed_->status();  // made once the map was there
    IntelFeedStatus s;
    s.on = intel_on_;
    if (intel_on_ && loaded_) s.problem = carried_.problem;  // none while it is being read
    return s;
}

bool IntelSource::settled() const {
    if (loading_.valid() && !loaded_) return false;
    return !feed_ || feed_->settled();
}

}  // namespace vigilor::chatlogs
