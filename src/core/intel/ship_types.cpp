/*
 * Reads tab-separated ship lines into one sorted list of lower-cased names and answers membership
 * by binary search. Both ways of building the list end in the same sort and removal of duplicates,
 * which the search depends on. Type ids are checked while parsing and then dropped.
 */
#include "core/intel/ship_types.hpp"

#include <algorithm>
#include <charconv>

#include "core/intel/star_map.hpp"

namespace vigilor {
namespace {

void sort_unique(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace

Result<ShipTypeNames, std::string> ShipTypeNames::parse(std::string_view data) {
    ShipTypeNames out;
    std::vector<TypeId> ids;
    std::size_t number = 0;
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        // On a last line without a newline, end is npos: the line takes the rest and data becomes
        // empty, which ends the loop. Adding 1 to npos would wrap to 0 and read the same text
        // again.
        data = end == std::string_view::npos ? std::string_view{} : data.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t tab = line.find('\t');
        const std::string where = "ship types line " + std::to_string(number);
        if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos)
            return Err{where + ": not two fields"};
        TypeId id = 0;
        const std::string_view id_text = line.substr(0, tab);
        const auto [ptr, ec] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
        // The pointer check refuses trailing characters: "587x" fails although from_chars has read
        // 587.
        if (ec != std::errc{} || ptr != id_text.data() + id_text.size() || id <= 0)
            return Err{where + ": not a type id"};
        const std::string_view name = line.substr(tab + 1);
        if (name.empty()) return Err{where + ": no name"};
        ids.push_back(id);
        out.folded_.push_back(fold_case(name));
    }
    std::sort(ids.begin(), ids.end());
    // Only ids must be unique; two ids sharing a name are merged by sort_unique below.
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return Err{std::string("ship types: a repeated type id")};
    sort_unique(out.folded_);
    return out;
}

ShipTypeNames ShipTypeNames::from_names(const std::vector<std::string>& names) {
    ShipTypeNames out;
    for (const std::string& name : names) out.folded_.push_back(fold_case(name));
    sort_unique(out.folded_);
    return out;
}

bool ShipTypeNames::contains(std::string_view name) const {
    return std::binary_search(folded_.begin(), folded_.end(), fold_case(name));
}

}  // namespace vigilor
