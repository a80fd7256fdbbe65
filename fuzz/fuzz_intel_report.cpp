// Fuzzes the intel report reader against the star map the program carries and a few ship
// types: whatever is written in a channel, the reader ends; a message naming no system is one
// report of kind Nothing; every other part names either a system or the systems an
// abbreviation may mean, all on the map, with pilots' names of names' length and words.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/intel/report.hpp"
#include "fuzz_common.hpp"
#include "platform/map_data/embedded_map.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vigilor;
    static const StarMap map = [] {
        auto parsed = StarMap::parse(embedded_star_map());
        if (!parsed) std::abort();
        return std::move(parsed).value();
    }();
    static const ShipTypeNames ships =
        ShipTypeNames::from_names({"Sabre", "Hecate", "Vexor", "Vexor Navy Issue", "Naga", "Loki", "Svipul"});
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto reports = read_reports(text, map, &ships);
    fuzz::check(!reports.empty());
    for (const IntelReport& r : reports) {
        if (r.kind == ReportKind::Nothing) {
            fuzz::check(reports.size() == 1 && !r.system && !r.gate && r.ambiguous.empty());
        } else {
            fuzz::check(r.system.has_value() != !r.ambiguous.empty());
        }
        if (r.system) fuzz::check(map.find(*r.system) != nullptr);
        if (r.gate) fuzz::check(map.find(*r.gate) != nullptr);
        for (SystemId id : r.ambiguous) fuzz::check(map.find(id) != nullptr);
        for (const std::string& ship : r.ships) fuzz::check(ships.contains(ship));
        for (const std::string& name : r.pilot_candidates) {
            fuzz::check(name.size() >= 3 && name.size() <= 37 && !ships.contains(name));
            // At most three words, each written in the message.
            std::size_t words = 0;
            for (std::size_t at = 0; at <= name.size(); ++words) {
                const std::size_t end = std::min(name.find(' ', at), name.size());
                fuzz::check(end > at && text.find(name.substr(at, end - at)) != std::string_view::npos);
                at = end + 1;
            }
            fuzz::check(words <= 3);
        }
    }
    return 0;
}
