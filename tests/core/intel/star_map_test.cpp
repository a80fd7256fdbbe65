/*
 * Checks StarMap in two ways: against the map the program carries, and against small texts that
 * parse must refuse. The carried map is tested for its totals, lookups by name, regions and
 * positions, jumps along the gates and abbreviations of names with a dash. Many figures belong to
 * that one map and change when it is replaced, while others, such as gates running both ways, must
 * hold for whatever map is loaded. game_map parses it once and the tests only read it.
 */
#include "core/intel/star_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "map_fixture.hpp"

namespace vigilor {
namespace {

TEST(StarMap, HoldsKnownAndWormholeSpaceAsTheExportDescribesIt) {
    const StarMap& map = game_map();
    EXPECT_EQ(map.systems().size(), 8036u);
    size_t ends = 0, most = 0, known = 0, gateless = 0, gateless_known = 0;
    for (const SolarSystem& system : map.systems()) {
        // The id alone decides: numbers below 31000000 are known space here, those from there on
        // are not. Jita is 30000142, Thera 31000005.
        const bool in_known_space = system.id < 31000000;
        known += in_known_space;
        const auto around = map.neighbours(system.id);
        EXPECT_EQ(map.has_gates(system.id), !around.empty()) << system.name;
        if (around.empty()) {
            ++gateless;
            gateless_known += in_known_space;
        }
        ends += around.size();
        most = std::max(most, around.size());
        for (SystemId other : around) {
            // Each gate must be listed from both sides. Jump counts rely on this to be the same in
            // both directions, and it is why every connection adds two to the ends counted here.
            const auto back = map.neighbours(other);
            EXPECT_NE(std::find(back.begin(), back.end(), system.id), back.end()) << system.name;
        }
    }
    // The totals fit together: 8036 systems less 5432 known ones leave 2604, and those are all
    // gateless.
    EXPECT_EQ(known, 5432u);
    EXPECT_EQ(gateless, 217u + 2604u);  // the Jove regions' systems and all of wormhole space
    EXPECT_EQ(gateless_known, 217u);
    EXPECT_EQ(ends, 2u * 6888u);
    EXPECT_EQ(most, 8u);
    // A limit of -1 means no limit, so the size is the number of systems that can be reached, the
    // start included. Of the 5432 - 217 = 5215 known systems with gates, 5175 hang together with
    // Jita and 27 with Kino; the other 13 are reached from neither.
    EXPECT_EQ(map.jumps_from(id_of("Jita"), -1).size(), 5175u);
    EXPECT_EQ(map.jumps_from(id_of("Kino"), -1).size(), 27u);
}

TEST(StarMap, FindsSystemsByNameInAnyCase) {
    const StarMap& map = game_map();
    // The id also says what to check: -1 means the name must not be found, 0 that it must be found
    // whatever its id, and a positive number the exact id. Stars, spaces and shortened names fail
    // here, so a caller has to strip or expand them first.
    const struct { const char* typed; SystemId id; } cases[] = {
        {"Jita", 30000142}, {"jita", 30000142}, {"JITA", 30000142}, {"1dq1-a", 30004759},
        {"1DQ1-A", 30004759}, {"o-mczr", 0}, {"old man star", 0}, {"Jita*", -1}, {"Jit", -1},
        {"1DQ1", -1}, {" Jita", -1}, {"", -1}, {"J140521", 31000930}, {"j140521", 31000930},
        {"Thera", 31000005}, {"thera", 31000005}, {"J1226-0", 31001531}, {"J14052", -1}, {"J1405210", -1},
    };
    for (const auto& c : cases) {
        const SolarSystem* found = map.find(c.typed);
        if (c.id < 0) {
            EXPECT_EQ(found, nullptr) << c.typed;
        } else {
            ASSERT_NE(found, nullptr) << c.typed;
            if (c.id > 0) {
                EXPECT_EQ(found->id, c.id) << c.typed;
            }
            // For the rows with id 0 this is the only proof that the right system came back. Both
            // sides are folded because the map keeps its own spelling.
            EXPECT_EQ(fold_case(found->name), fold_case(c.typed));
        }
    }
}

TEST(StarMap, KnowsRegionsSecurityAndPlace) {
    const StarMap& map = game_map();
    // Follows the pointer from find without a check, so it may be given only names the map holds.
    const auto region_of = [&](const char* name) { return map.region_name(map.find(name)->region); };
    EXPECT_EQ(region_of("Jita"), "The Forge");
    EXPECT_EQ(region_of("1DQ1-A"), "Delve");
    EXPECT_EQ(region_of("Kino"), "Pochven");
    EXPECT_EQ(region_of("J140521"), "C-R00009");
    EXPECT_EQ(region_of("Thera"), "G-R00031");
    // A region id the map lacks gives an empty name, not a failure.
    EXPECT_EQ(map.region_name(1), "");
    const SolarSystem& jita = *map.find("Jita");
    EXPECT_NEAR(jita.security, 0.9459, 1e-4);
    EXPECT_LT(map.find("1DQ1-A")->security, 0);
    // Perimeter is a gate away; in light-years the two lie close, 1DQ1-A far off.
    const SolarSystem& perimeter = *map.find("Perimeter");
    const SolarSystem& delve = *map.find("1DQ1-A");
    // Distance in the plane of x and z, the two coordinates used here.
    const auto apart = [](const SolarSystem& a, const SolarSystem& b) { return std::hypot(a.x - b.x, a.z - b.z); };
    EXPECT_LT(apart(jita, perimeter), 5);
    EXPECT_GT(apart(jita, delve), 20);
}

TEST(StarMap, CountsJumpsAlongTheGates) {
    // No route is nullopt, never a number. Niarja and Kino are 9 jumps apart but neither connects
    // to the rest, so Jita to Niarja has no count.
    const struct { const char* from; const char* to; std::optional<int> jumps; } cases[] = {
        {"Jita", "Jita", 0},         {"Jita", "Perimeter", 1},   {"Perimeter", "Jita", 1},
        {"Jita", "Amarr", 11},       {"Jita", "Dodixie", 12},    {"1DQ1-A", "JP4-AA", 3},
        {"Jita", "1DQ1-A", 42},      {"Niarja", "Kino", 9},      {"Jita", "Niarja", std::nullopt},
        {"Kino", "Amarr", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(game_map().jumps(id_of(c.from), id_of(c.to)), c.jumps) << c.from << " to " << c.to;
    EXPECT_EQ(game_map().jumps(id_of("Jita"), 1), std::nullopt);
    // The same unknown id twice is still no route, although a known system is 0 jumps from itself.
    EXPECT_EQ(game_map().jumps(1, 1), std::nullopt);
}

// Wormhole systems, Thera and the Jove regions' systems have no gates: each is a map of its own.
TEST(StarMap, CountsNoJumpsFromOrToGatelessSystems) {
    const StarMap& map = game_map();
    const SystemId jita = id_of("Jita");
    for (const char* name : {"Thera", "J140521", "J1226-0", "YBYX-1"}) {
        const SystemId id = id_of(name);
        EXPECT_FALSE(map.has_gates(id)) << name;
        EXPECT_TRUE(map.neighbours(id).empty()) << name;
        // The start is part of its own result at 0 jumps, so a system without gates gives one
        // entry, with or without a limit.
        EXPECT_EQ(map.jumps_from(id, -1), (std::vector<SystemJumps>{{id, 0}})) << name;
        EXPECT_EQ(map.jumps_from(id, 5), (std::vector<SystemJumps>{{id, 0}})) << name;
        EXPECT_EQ(map.jumps(id, id), 0) << name;
        EXPECT_EQ(map.jumps(id, jita), std::nullopt) << name;
        EXPECT_EQ(map.jumps(jita, id), std::nullopt) << name;
    }
    EXPECT_TRUE(map.has_gates(jita));
    EXPECT_TRUE(map.has_gates(id_of("Kino")));
    EXPECT_FALSE(map.has_gates(1));
    const auto all = map.jumps_from(jita, -1);
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [&](const SystemJumps& s) { return map.has_gates(s.system); }));
}

TEST(StarMap, ReachesEverySystemWithinTheLimitOnce) {
    const StarMap& map = game_map();
    const SystemId jita = id_of("Jita");
    // The search without a limit is the yardstick: the limited one must be its beginning, entry
    // for entry, with the nearest systems first.
    const auto all = map.jumps_from(jita, -1);
    const auto near = map.jumps_from(jita, 2);
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.front(), (SystemJumps{jita, 0}));
    std::set<SystemId> seen;
    for (size_t i = 0; i < near.size(); ++i) {
        // insert returns false in second for an id already seen, so a system listed twice fails
        // here.
        EXPECT_TRUE(seen.insert(near[i].system).second);
        EXPECT_EQ(near[i], all[i]);  // the same search, cut at the limit
        EXPECT_LE(near[i].jumps, 2);
        if (i > 0) {
            EXPECT_LE(near[i - 1].jumps, near[i].jumps);
        }
    }
    const size_t within_two = std::count_if(all.begin(), all.end(), [](const SystemJumps& s) { return s.jumps <= 2; });
    EXPECT_EQ(near.size(), within_two);
    // Every distance agrees with the neighbours' (a shortest path goes through one of them).
    std::map<SystemId, int> distance;
    for (const SystemJumps& s : all) distance[s.system] = s.jumps;
    for (const SystemJumps& s : all) {
        // The start is the one system whose distance does not come from a neighbour: its
        // neighbours are at 1, which would give 2 instead of 0.
        if (s.system == jita) continue;
        // Larger than any distance in the map, so the first neighbour always replaces it.
        int best = 1 << 20;
        // at throws if a neighbour is missing from the result, so this also proves that the search
        // left out no system next to one it reached.
        for (SystemId n : map.neighbours(s.system)) best = std::min(best, distance.at(n) + 1);
        EXPECT_EQ(s.jumps, best);
    }
    EXPECT_EQ(map.jumps_from(jita, 0), (std::vector<SystemJumps>{{jita, 0}}));
    EXPECT_TRUE(map.jumps_from(1, 5).empty());
}

TEST(StarMap, FindsDashNamesByTheirBeginning) {
    const StarMap& map = game_map();
    // Loose matching ignores the dash and takes 0 for O: "jp4aa" finds JP4-AA and "0-MC" finds
    // O-MCZR only when loose is true. Case is ignored either way. The names come back in the map's
    // order, which the comparisons include.
    const auto names = [&](std::string_view prefix, bool loose) {
        std::vector<std::string> out;
        for (SystemId id : map.dash_names_starting(prefix, loose)) out.push_back(map.find(id)->name);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names("mo-", false), (V{"MO-FIF", "MO-GZ5", "MO-I1W", "MO-YDG"}));
    EXPECT_EQ(names("JP4", false), V{"JP4-AA"});
    EXPECT_EQ(names("jp4aa", false), V{});
    EXPECT_EQ(names("jp4aa", true), V{"JP4-AA"});
    EXPECT_EQ(names("0-MC", true), V{"O-MCZR"});
    EXPECT_EQ(names("0-MC", false), V{});
    EXPECT_EQ(names("Hed", false), V{"HED-GP"});  // Hedion is no dash name
    EXPECT_EQ(names("Tash", false), V{});         // nor Tash-Murkon Prime
    // An empty beginning matches nothing, though every name starts with it.
    EXPECT_EQ(names("", true), V{});
    // Wormhole names are never abbreviations, not even the one with a dash.
    EXPECT_EQ(names("J1226", false), V{});
    EXPECT_EQ(names("J1226-0", false), V{});
    EXPECT_EQ(names("j12260", true), V{});
    EXPECT_EQ(names("J1405", true), V{});
    // Known space's dash names, every one of them, each once under its first character.
    size_t dash = 0;
    for (char first : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        // The view is given a length of 1 because a single char has no terminator. Matching is
        // strict so that 0 and O stay apart; a loose search could count the same name under both
        // and spoil the total.
        const auto found = names(std::string_view(&first, 1), false);
        dash += found.size();
        for (const std::string& name : found) EXPECT_LT(map.find(name)->id, 31000000) << name;
    }
    EXPECT_EQ(dash, 3511u);
}

TEST(StarMap, RefusesMalformedText) {
    const std::string region = "10000001\tDerelik\n";
    // A system line has seven fields parted by tabs: id, name, region, security, x, z and the
    // neighbours' ids. Alpha and Beta name each other, so leaving one out breaks the other.
    const std::string a = "30000001\tAlpha\t10000001\t0.5\t1\t2\t30000002\n";
    const std::string b = "30000002\tBeta\t10000001\t-0.25\t3\t4\t30000001\n";
    // Shows that the pieces are valid together, so each refusal below comes from the one thing its
    // row changes.
    ASSERT_TRUE(StarMap::parse("# comment\n" + region + a + b));
    // Names must differ by more than case, so ALPHA clashes with Alpha. A system that lists itself
    // as a neighbour is refused with the same message as one that lists an id not in the text.
    const struct { std::string text; std::string says; } cases[] = {
        {"", "no systems"},
        {region, "no systems"},
        {region + a, "unknown system 30000002"},
        {a + b, "unknown region"},
        {region + a + b + a, "appears twice"},
        {region + region + a + b, "appears twice"},
        {region + a + "30000002\tALPHA\t10000001\t0\t0\t0\t30000001\n", "two systems are named"},
        {region + a + "30000002\tBeta\t10000001\tx\t3\t4\t30000001\n", "line 3: not a system"},
        {region + a + "30000002\tBeta\t10000001\t0\t3\t4\t30000001,\n", "not a neighbour id"},
        {region + a + "30000002\tBeta\t10000001\t0\t3\t4\n", "neither a region nor a system"},
        {region + a + "30000002\tBeta\t10000001\t0\t3\t4\t30000002\n", "unknown system 30000002"},
        {"1e7\tDerelik\n" + a + b, "not a region"},
    };
    for (const auto& c : cases) {
        auto parsed = StarMap::parse(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_NE(parsed.error().find(c.says), std::string::npos) << parsed.error();
    }
}

}  // namespace
}  // namespace vigilor
