// How the intel lights the map's systems, the security as the game shows it, whom the map
// follows and when its layout is worked out again.
#include "core/view/map_view.hpp"

#include <gtest/gtest.h>

#include "../intel/chat_fixture.hpp"
#include "core/view/intel_list.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

const GameClock::time_point T0 = CHAT_T0;

ChatMessage said(std::string text, GameClock::duration at) { return intel_line("Scout", std::move(text), at); }

// Taken as read at T0 + `now`.
void take(IntelWatch& watch, const std::vector<ChatMessage>& messages, GameClock::duration now = 2min) {
    watch.take(messages, game_map(), {}, T0 + now);
}

TEST(MapView, TheNewestReportOfASystemLightsIt) {
    IntelWatch watch;
    take(watch, {said("1DQ1-A +1", 0s), said("JP4-AA +2", 0s), said("JP4-AA clr", 60s), said("8QT-H4 clr", 0s),
                 said("D-W7F0 +1", 0s), said("D-W7F0 clr", 30s), said("D-W7F0 +4", 90s)});
    const std::map<std::uint64_t, std::vector<PilotHandle>> pilots;
    const struct { const char* system; GameClock::duration at; std::optional<Colour> fill; } cases[] = {
        {"1DQ1-A", 0s, report_colour(ReportKind::Sighting, 0s)},
        {"1DQ1-A", 7min, report_colour(ReportKind::Sighting, 7min)},     // fading
        {"1DQ1-A", 30min, report_colour(ReportKind::Sighting, 30min)},   // grey until the report goes
        {"JP4-AA", 2min, report_colour(ReportKind::Clear, 1min)},        // the clear after the sighting
        {"8QT-H4", CLEAR_SHOWN, report_colour(ReportKind::Clear, 0s)},
        {"8QT-H4", CLEAR_SHOWN + 1s, std::nullopt},                      // a clear shows ten minutes
        {"D-W7F0", 2min, report_colour(ReportKind::Sighting, 30s)},      // sighted again after the clear
        {"Jita", 0s, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto lights = map_lights(watch, pilots, T0 + c.at);
        const auto it = lights.find(id_of(c.system));
        ASSERT_EQ(it != lights.end(), c.fill.has_value()) << c.system;
        if (c.fill) {
            EXPECT_EQ(it->second.fill, *c.fill) << c.system;
        }
    }
}

TEST(MapView, CountsThePilotsReportedSinceTheLastClear) {
    IntelWatch watch;
    take(watch, {said("D-W7F0 Arden Voss", 0s), said("D-W7F0 clr", 20s), said("D-W7F0 Kel Marrow Tess Ora", 40s),
                 said("D-W7F0 Kel Marrow", 60s)});
    auto pilot = [](const char* name) { return make_handle(new_pilot(name)); };
    const PilotHandle arden = pilot("Arden Voss"), kel = pilot("Kel Marrow"), tess = pilot("Tess Ora");
    std::map<std::uint64_t, std::vector<PilotHandle>> pilots;
    for (const IntelEntry& e : watch.entries()) {
        if (e.text == "D-W7F0 Arden Voss") pilots[e.serial] = {arden};
        if (e.text == "D-W7F0 Kel Marrow Tess Ora") pilots[e.serial] = {kel, tess};
        if (e.text == "D-W7F0 Kel Marrow") pilots[e.serial] = {kel};
    }
    EXPECT_EQ(map_lights(watch, pilots, T0 + 2min).at(id_of("D-W7F0")).pilots, 2u);
}

TEST(MapView, SecurityAsTheGameShowsIt) {
    const struct { double security; const char* text; Colour colour; } cases[] = {
        {0.9459, "0.9", {0x48, 0xF0, 0xC0}}, {0.5, "0.5", {0xEF, 0xEF, 0x00}}, {0.449, "0.4", {0xD7, 0x77, 0x00}},
        {0.04, "0.1", {0xD7, 0x30, 0x00}},   {0.0, "0.0", {0xF0, 0x00, 0x00}}, {-0.38, "-0.4", {0xF0, 0x00, 0x00}},
        {1.0, "1.0", {0x2F, 0xEF, 0xEF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(system_security_text(c.security), c.text) << c.security;
        EXPECT_EQ(system_security_colour(c.security), c.colour) << c.security;
    }
}

TEST(MapView, FollowsTheChosenCharacterAndAClickUntilItJumps) {
    IntelWatch watch;
    MapFollow follow;
    EXPECT_EQ(follow.centre(watch), std::nullopt);
    take(watch, {local_line("Mark Ashford", 1, "1DQ1-A", 0s), local_line("Kel Marrow", 2, "Jita", 0s)});
    EXPECT_EQ(follow.centre(watch), id_of("1DQ1-A"));  // the first of those that moved last
    follow.follow("Kel Marrow");
    EXPECT_EQ(follow.centre(watch), id_of("Jita"));
    follow.pin(id_of("Perimeter"), watch);
    EXPECT_EQ(follow.centre(watch), id_of("Perimeter"));
    take(watch, {local_line("Mark Ashford", 1, "JP4-AA", 10s)});  // another character moved
    EXPECT_EQ(follow.centre(watch), id_of("Perimeter"));
    take(watch, {local_line("Kel Marrow", 2, "Perimeter", 20s)});  // the followed one jumped
    EXPECT_EQ(follow.centre(watch), id_of("Perimeter"));
    EXPECT_FALSE(follow.pinned());
    follow.pin(id_of("Jita"), watch);
    follow.unpin();
    EXPECT_EQ(follow.centre(watch), id_of("Perimeter"));
}

// Unless the player chose one, the map follows the character that moved last, of those
// logged in; one in a wormhole system the map does not know only when no other is placed.
TEST(MapView, FollowsWhoMovedLastAndNeverOneLoggedOff) {
    const auto downtime = T0 + 11h;
    IntelWatch watch;
    MapFollow follow;
    ChatMessage mark = local_line("Mark Ashford", 1, "1DQ1-A", 9h);
    mark.log_started = mark.time;
    ChatMessage kel = local_line("Kel Marrow", 2, "Jita", 8h);
    kel.log_started = kel.time;
    take(watch, {mark, kel}, 10h);
    EXPECT_EQ(follow.followed(watch)->name, "Mark Ashford");
    take(watch, {local_line("Kel Marrow", 2, "Perimeter", 10h)}, 10h);
    EXPECT_EQ(follow.followed(watch)->name, "Kel Marrow");
    take(watch, {local_line("Mark Ashford", 1, "J123456", 10h + 1min)}, 10h + 1min);
    EXPECT_EQ(follow.followed(watch)->name, "Kel Marrow");  // in known space
    follow.follow("Mark Ashford");
    EXPECT_EQ(follow.followed(watch)->name, "Mark Ashford");  // the player's choice stays
    EXPECT_EQ(follow.centre(watch), std::nullopt);

    // The downtime logs both off: nobody is followed. Kel logs in after it and is.
    watch.pass_time(downtime, game_map());
    EXPECT_EQ(follow.followed(watch), nullptr);
    EXPECT_EQ(follow.centre(watch), std::nullopt);
    ChatMessage back = local_line("Kel Marrow", 2, "Jita", 11h + 15min);
    back.log_started = back.time;
    take(watch, {back}, 11h + 15min);
    EXPECT_EQ(follow.followed(watch)->name, "Kel Marrow");
    EXPECT_EQ(follow.centre(watch), id_of("Jita"));
}

TEST(MapView, TheLayoutIsWorkedOutOnlyWhenTheCentreTheDistanceOrTheTextChanges) {
    MapLayoutCache cache;
    const LabelWidth width = [](std::string_view name) { return 0.6f * static_cast<float>(name.size()); };
    cache.get(game_map(), id_of("1DQ1-A"), 5, 13.0f, width);
    for (int frame = 0; frame < 100; ++frame) cache.get(game_map(), id_of("1DQ1-A"), 5, 13.0f, width);
    EXPECT_EQ(cache.computed(), 1u);
    cache.get(game_map(), id_of("1DQ1-A"), 6, 13.0f, width);
    cache.get(game_map(), id_of("Jita"), 6, 13.0f, width);
    cache.get(game_map(), id_of("Jita"), 6, 26.0f, width);
    EXPECT_EQ(cache.computed(), 4u);
}

}  // namespace
}  // namespace vigilor
