/*
 * Turns a faction id into a short code, a colour and a name. Code and colour come first from a
 * fixed table of militias, so those ids need no learned names. The full name comes from the
 * learned map alone, with the id as its fallback.
 */
#include "core/records/faction.hpp"

#include <array>

namespace vigilor {
namespace {

struct Militia {
    uint64_t id;
    std::string_view code;
    Colour colour;
};

constexpr std::array<Militia, 6> MILITIAS = {{
    {CALDARI_STATE, "CAL", faction_colours::caldari},
    {MINMATAR_REPUBLIC, "MIN", faction_colours::minmatar},
    {AMARR_EMPIRE, "AMA", faction_colours::amarr},
    {GALLENTE_FEDERATION, "GAL", faction_colours::gallente},
    {ANGEL_CARTEL, "ANG", faction_colours::angel},
    {GURISTAS_PIRATES, "GUR", faction_colours::guristas},
}};

// Null for an id outside the table, which both callers take as the cue for their fallback.
const Militia* militia(uint64_t faction_id) {
    for (const Militia& m : MILITIAS)
        if (m.id == faction_id) return &m;
    return nullptr;
}

}  // namespace

std::string faction_code(uint64_t faction_id, const FactionNames& names) {
    if (const Militia* m = militia(faction_id)) return std::string(m->code);
    auto it = names.find(faction_id);
    if (it == names.end()) return "???";
    std::string code;
    // Only ASCII letters count, so spaces, digits and accented bytes are skipped: "x of Yz" gives
    // "XOF".
    for (const char c : it->second) {
        if (code.size() == 3) break;
        if (c >= 'a' && c <= 'z') code += static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') code += c;
    }
    // A name without any ASCII letter reads like an unknown one.
    return code.empty() ? "???" : code;
}

Colour faction_colour(uint64_t faction_id) {
    const Militia* m = militia(faction_id);
    return m ? m->colour : faction_colours::other;
}

std::string faction_name(uint64_t faction_id, const FactionNames& names) {
    auto it = names.find(faction_id);
    if (it != names.end()) return it->second;
    return "faction " + std::to_string(faction_id);
}

}  // namespace vigilor
