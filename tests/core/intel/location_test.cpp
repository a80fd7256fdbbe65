/*
 * Checks that location_change reads a player's new system out of one chat message, given its
 * author, its text and the star map. Both tests walk a table of messages against the one map from
 * game_map: the first settles which authors and wordings announce a move, the second which names
 * count as wormhole space. They use only EXPECT checks, so a failed row is named and the rows
 * after it still run.
 */
#include "core/intel/location.hpp"

#include <gtest/gtest.h>

#include "chat_fixture.hpp"

namespace vigilor {
namespace {

TEST(Location, FollowsTheGamesOwnLineInAnyLanguage) {
    // A null system means the message must give no location. The accepted rows show what is
    // dropped around a name: "Old Man Star*\r" loses its star and carriage return, and "  Channel
    // changed to Local : jita  " comes back as "Jita", in the map's own spelling. The author is
    // matched with case, so "eve system" is refused.
    const struct { const char* author; const char* text; const char* system; } cases[] = {
        {"EVE System", "Channel changed to Local : 1DQ1-A*", "1DQ1-A"},
        {"EVE System", "Channel changed to Local : Jita", "Jita"},
        {"EVE System", "Channel changed to Local : Old Man Star*\r", "Old Man Star"},
        {"EVE-System", "Chatkanal geändert zu Lokal: 1DQ1-A*", "1DQ1-A"},
        {"EVE Système", "Canal changé en Local : Jita*", "Jita"},
        {"EVE Система", "Канал изменен на Локальный: Jita*", "Jita"},
        {" EVE System ", "  Channel changed to Local : jita  ", "Jita"},
        // Anything else moves nobody.
        {"EVE System", "Channel changed to Local : Nowhere*", nullptr},
        {"EVE System", "Channel MOTD: welcome to Jita", nullptr},
        {"EVE System", "Channel MOTD: Jita", nullptr},
        {"EVE System", "Channel MOTD: J123456", nullptr},
        {"EVE System", "Channel changed to Local : ", nullptr},
        {"EVE System", "Jita", nullptr},
        {"Arden Voss", "Channel changed to Local : Jita*", nullptr},
        {"EVE Systems", "Channel changed to Local : Jita*", nullptr},
        {"EVESystem", "Channel changed to Local : Jita*", nullptr},
        {"EVE_System", "Channel changed to Local : Jita*", nullptr},
        {"eve system", "Channel changed to Local : Jita*", nullptr},
        {"EVE", "Channel changed to Local : Jita*", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = location_change(c.author, c.text, game_map());
        if (c.system) {
            EXPECT_EQ(found, (LocalSystem{id_of(c.system), c.system, false})) << c.author << " > " << c.text;
        } else {
            EXPECT_EQ(found, std::nullopt) << c.author << " > " << c.text;
        }
    }
}

// A J-name and Thera are wormhole space whether the map knows them or not, a system the map
// knows without gates too; other unknown names are nothing.
TEST(Location, AWormholeSystemIsWormholeSpace) {
    const SystemId gateless = gateless_system();
    const SolarSystem* thera = game_map().find("Thera");
    // The id is 0 where the map lacks the system, so J123456 is still placed by its shape alone: a
    // J and exactly six digits. Five digits, seven digits or a letter among them give nothing.
    const struct { std::string name; std::optional<LocalSystem> place; } cases[] = {
        {"J123456", LocalSystem{0, "J123456", true}},
        {"Thera", LocalSystem{thera ? thera->id : 0, "Thera", true}},
        {name_of(gateless), LocalSystem{gateless, name_of(gateless), true}},
        {"J12345", std::nullopt},
        {"J1234567", std::nullopt},
        {"J12345X", std::nullopt},
        {"Jx23456", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = location_change("EVE System", "Channel changed to Local : " + c.name + "*", game_map());
        EXPECT_EQ(found, c.place) << c.name;
    }
}

}  // namespace
}  // namespace vigilor
