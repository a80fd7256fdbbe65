// Two pilots' refreshes that need the same unnamed hull: while one refresh's names request is
// on its way, the other waits for the answer instead of showing the hull's number.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/lookup/lookup_memory.hpp"
#include "core/lookup/refresh.hpp"
#include "support/fake_http.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

const Endpoints EP{"https://esi.test", "https://zkill.test", "agent"};
const std::string NAMES = "https://esi.test/universe/names/";
constexpr uint64_t HURRICANE = 24690;

// Holds every names request until released.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool wait_held() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return held_ > 0; });
    }
    void release() {
        {
            std::scoped_lock lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool open_ = false;
};

struct Local {
    testing::FakeHttp http;
    Gate gate;
    LookupMemory memory;
    SharedShipMap ships = make_shared_locked<ShipMap>();
    ChangedFlag changed = std::make_shared<std::atomic<bool>>(false);

    Local() {
        http.on_send([this](const HttpRequest& r) {
            if (r.url == NAMES) gate.pass();
        });
    }
    // A pilot whose statistics list the hull among the ships of the last 90 days, with no
    // recent losses or kills.
    PilotHandle pilot(uint64_t id) {
        Pilot p = new_pilot("Pilot " + std::to_string(id));
        p.eve_id = id;
        p.ships_90_days = std::vector<RecentShip>{{HURRICANE, std::to_string(HURRICANE), 3}};
        http.answer("https://zkill.test/api/losses/characterID/" + std::to_string(id) + "/", "[]");
        http.answer("https://zkill.test/api/kills/characterID/" + std::to_string(id) + "/", "[]");
        return make_handle(p);
    }
    void refresh(const PilotHandle& p) { refresh_recent(http, EP, p, ships, changed, nullptr, &memory); }
    long names_asked() const {
        const auto urls = http.urls();
        return std::count(urls.begin(), urls.end(), NAMES);
    }
};

// The first pilot's names request is held until the second pilot's refresh waits for it.
// Answered, both pilots show the name after that one request; failed otherwise than by a 404,
// both show the number this time and the next refresh asks again.
TEST(ShipTypes, ASecondPilotWaitsForTheNameBeingAsked) {
    struct Case { long status; std::string body; const char* shown; long asked_later; };
    const Case cases[] = {
        {200, R"([{"category":"inventory_type","id":24690,"name":"Hurricane"}])", "Hurricane", 0},
        {500, R"({"error":"Internal error"})", "24690", 1},
    };
    for (const Case& c : cases) {
        Local local;
        local.http.answer(NAMES, c.body, c.status);
        const PilotHandle first = local.pilot(1);
        const PilotHandle second = local.pilot(2);
        std::thread asking([&] { local.refresh(first); });
        ASSERT_TRUE(local.gate.wait_held());
        std::atomic<bool> second_done{false};
        std::thread waiting([&] {
            local.refresh(second);
            second_done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (local.memory.ship_types.waiting() == 0 && !second_done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_FALSE(second_done) << "the second pilot did not wait for the name being asked";
        local.gate.release();
        asking.join();
        waiting.join();
        for (const PilotHandle& p : {first, second})
            EXPECT_EQ(p->snapshot().ships_90_days->front().name, c.shown) << c.status;
        EXPECT_EQ(local.names_asked(), 1) << c.status;

        local.refresh(second);
        EXPECT_EQ(local.names_asked(), 1 + c.asked_later) << c.status;
    }
}

// A wait that runs out makes the waiter an asker too; the type is settled only when every
// asker has finished, and a 404 heard by either keeps it unnamed for the run.
TEST(ShipTypes, AWaitThatRunsOutAsksItself) {
    ShipTypeQuestions questions;
    ASSERT_EQ(questions.try_begin(HURRICANE), ShipTypeTurn::Ask);
    EXPECT_EQ(questions.try_begin(HURRICANE), ShipTypeTurn::Asking);
    EXPECT_EQ(questions.begin(HURRICANE, 10ms), ShipTypeTurn::Ask);
    questions.finish(HURRICANE, false);  // the waiter's request timed out
    EXPECT_EQ(questions.try_begin(HURRICANE), ShipTypeTurn::Asking);
    questions.finish(HURRICANE, true);  // the first heard ESI's 404 for this type alone
    EXPECT_EQ(questions.begin(HURRICANE), ShipTypeTurn::Unnamed);
    EXPECT_EQ(questions.try_begin(HURRICANE + 1), ShipTypeTurn::Ask);
}

}  // namespace
}  // namespace vigilor
