// Fuzzes the reader of ESI's affiliation answer (corporation and alliance of many characters).
#include "core/lookup/api.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto entries = vigilor::parse_affiliations(text)) {
        vigilor::fuzz::check_is_json(text);
        // An alliance id of 0 means "no alliance" and never comes out as an alliance.
        for (const auto& e : *entries) vigilor::fuzz::check(!e.alliance_id || *e.alliance_id != 0);
        // Nor does a faction id of 0 come out as a militia.
        for (const auto& e : *entries) vigilor::fuzz::check(!e.faction_id || *e.faction_id != 0);
    }
    return 0;
}
