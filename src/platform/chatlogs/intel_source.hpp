#pragma once
// Where the intel comes from, for the frame loop: the star map and the ship type names the
// program carries, read in the background the first time the intel or the map window wants
// them and handed to the board; and the chat-log feed, switched as the settings say once the
// map is there (a Local log is read back, at start, to the line that says where its character
// is, and only the map tells such a line). Called on the frame thread only; no call waits for
// the disk or the map's reading.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/board/board.hpp"
#include "core/intel/ship_types.hpp"
#include "core/intel/star_map.hpp"
#include "intel_feed.hpp"

namespace vigilor::chatlogs {

class IntelSource {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    // The texts read: the program's own by default; tests give others. Both must outlive the
    // source.
    struct CarriedData {
        std::string_view star_map;
        std::string_view ship_types;
        static CarriedData embedded();
    };

    // `wake` is called (on other threads) when the map was read, messages arrived or the
    // feed's status changed; `search` and `options` go to the feed.
    IntelSource(std::function<void()> wake, ChatLogsSearch search, ChatLogReaderOptions options = {},
                CarriedData data = CarriedData::embedded());
    ~IntelSource();
    IntelSource(const IntelSource&) = delete;
    IntelSource& operator=(const IntelSource&) = delete;

    // Every frame: starts reading the map when the intel or the map window is first switched
    // on, hands it (and the ship names) to the board once read, and switches the feed: on
    // while the intel is and the map is there, on the configured folder and channels.
    void follow(ThreatBoard& board, SteadyTime now);

    // What the feed read since the last call; empty while it is off.
    std::vector<ChatMessage> take();
    // The feed's status; while the map is not there, why it cannot be (nothing while it is
    // being read).
    IntelFeedStatus status() const;
    // Whether the map's reading (if started) is over and the feed (if any) did all asked of it.
    bool settled() const;

private:
    struct Loaded {
        std::shared_ptr<const StarMap> map;
        std::shared_ptr<const ShipTypeNames> ships;
        std::string problem;  // why there is no map
    };
    static Loaded load(CarriedData data);
    void collect();

    std::function<void()> wake_;
    ChatLogsSearch search_;
    ChatLogReaderOptions options_;
    CarriedData data_;
    std::future<Loaded> loading_;
    bool loaded_ = false;
    Loaded carried_;
    bool intel_on_ = false;  // the switch, as last followed
    std::unique_ptr<IntelFeed> feed_;
};

}  // namespace vigilor::chatlogs
