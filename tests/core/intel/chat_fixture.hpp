#pragma once
// What the intel tests share: a time to count from, the lines of a Local log and of an intel
// channel, and systems some jumps away on the program's star map.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/intel/chat_message.hpp"
#include "map_fixture.hpp"

namespace vigilor {

// Midnight UTC of a day in 2024: the last downtime before it was the day before at 11:00.
inline const std::chrono::system_clock::time_point CHAT_T0 =
    std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 20000);

// The game's line in a character's Local log, at CHAT_T0 + `at`: it is in `system`.
inline ChatMessage local_line(std::string listener, std::uint64_t character_id, std::string_view system,
                              std::chrono::system_clock::duration at, bool before_start = false) {
    ChatMessage m;
    m.channel_name = "Local";
    m.listener = std::move(listener);
    m.character_id = character_id;
    m.time = CHAT_T0 + at;
    m.author = "EVE System";
    m.text = "Channel changed to Local : " + std::string(system) + "*";
    m.before_start = before_start;
    m.local = true;
    return m;
}

// A line of an intel channel, at CHAT_T0 + `at`, read through Mark Ashford's log.
inline ChatMessage intel_line(std::string author, std::string text, std::chrono::system_clock::duration at,
                              bool before_start = false, std::string channel = "delve.intel") {
    ChatMessage m;
    m.channel_name = std::move(channel);
    m.listener = "Mark Ashford";
    m.character_id = 1;
    m.time = CHAT_T0 + at;
    m.author = std::move(author);
    m.text = std::move(text);
    m.before_start = before_start;
    return m;
}

inline std::string name_of(SystemId id) {
    const SolarSystem* found = game_map().find(id);
    EXPECT_NE(found, nullptr) << id;
    return found ? found->name : std::string("?");
}

// A system exactly `jumps` gates from `origin`.
inline SystemId at_jumps(SystemId origin, int jumps) {
    for (const SystemJumps& s : game_map().jumps_from(origin, jumps))
        if (s.jumps == jumps) return s.system;
    ADD_FAILURE() << "nothing " << jumps << " jumps away";
    return 0;
}
inline std::string at_jumps(std::string_view origin, int jumps) { return name_of(at_jumps(id_of(origin), jumps)); }

// A system of the map without stargates.
inline SystemId gateless_system() {
    for (const SolarSystem& system : game_map().systems())
        if (game_map().neighbours(system.id).empty()) return system.id;
    ADD_FAILURE() << "every system has gates";
    return 0;
}

}  // namespace vigilor
