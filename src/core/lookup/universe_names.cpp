/*
 * Asks ESI for the names behind ids and writes those of corporations and alliances into the pilots
 * that carry them. name_groups_at_once collects the ids its maps lack, ask_universe_names cuts
 * them into requests and splits the refused ones, fetch_universe_names sends one request and
 * parse_universe_names checks its answer. A failed request ends in ask_universe_names: its ids get
 * no entry, and their pilots keep the names they had.
 */
#include "core/lookup/universe_names.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/lookup/json_read.hpp"
#include "core/lookup/split_on_404.hpp"

namespace vigilor {
namespace {

bool known(const Locked<CorporationMap>& corporations, const Locked<AllianceMap>& alliances, Group group,
           uint64_t id) {
    if (group == Group::Corporation) return corporations.read()->contains(id);
    return alliances.read()->contains(id);
}

// Gives the pilot the group's name while its id for that group is still `id`; the ticker
// stays as it is until the group's own record comes.
void give_name(const PilotHandle& pilot, Group group, uint64_t id, const std::string& name) {
    // The id is compared and the name set under one write access, so a pilot whose corporation or
    // alliance has changed since the question was built does not get the old group's name.
    auto p = pilot->write();
    if (group == Group::Corporation && p->corp_id == id) p->corp_name = name;
    if (group == Group::Alliance && p->alliance_id == id) p->alliance_name = name;
}

}  // namespace

HttpRequest universe_names_request(const Endpoints& ep, const std::vector<uint64_t>& ids) {
    return HttpRequest{"POST", ep.esi_base + "/universe/names/", {{"Content-Type", "application/json"}},
                       nlohmann::json(ids).dump(), PRIORITY_NAMES};
}

Result<std::vector<UniverseName>, std::string> parse_universe_names(std::string_view body) {
    auto doc = json::parse_strict(body);
    if (!doc) return Err{"error decoding response body: " + doc.error()};
    if (!doc->is_array()) return Err{std::string("error decoding response body: expected a names array")};
    std::vector<UniverseName> names;
    names.reserve(doc->size());
    for (const json::Value& element : *doc) {
        const json::Value* category = element.is_object() ? json::member(element, "category") : nullptr;
        const json::Value* id = element.is_object() ? json::member(element, "id") : nullptr;
        const json::Value* name = element.is_object() ? json::member(element, "name") : nullptr;
        UniverseName entry;
        auto category_text = category ? json::as_string(*category) : std::nullopt;
        auto id_value = id ? json::as_u64(*id) : std::nullopt;
        auto name_text = name ? json::as_string(*name) : std::nullopt;
        // One entry with a missing or mistyped field fails the whole answer, the entries read
        // before it included; an empty array is a valid answer with no names.
        if (!category_text || !id_value || !name_text)
            return Err{std::string("error decoding response body: expected {category, id, name} entries")};
        names.push_back(UniverseName{std::move(*category_text), *id_value, std::move(*name_text)});
    }
    return names;
}

Result<std::vector<UniverseName>, ApiError> fetch_universe_names(HttpClient& http, const Endpoints& ep,
                                                                 const std::vector<uint64_t>& ids) {
    auto response = http.send(universe_names_request(ep, ids));
    if (!response) {
        // No answer came, so no status is passed on. Kinds other than ClientBuild and Request are
        // reported as Parse.
        const auto kind = response.error().kind == HttpError::Kind::ClientBuild ? ApiError::Kind::ClientBuild
                          : response.error().kind == HttpError::Kind::Request   ? ApiError::Kind::Request
                                                                                : ApiError::Kind::Parse;
        return Err{ApiError{kind, response.error().description}};
    }
    // The status has to travel with the error: the splitting goes on only for a 404 and drops the
    // ids of any other failure.
    if (response->status < 200 || response->status >= 300)
        return Err{ApiError{ApiError::Kind::Parse, "refused: " + response->body, response->status}};
    auto names = parse_universe_names(response->body);
    if (!names) return Err{ApiError{ApiError::Kind::Parse, names.error(), response->status}};
    return std::move(names).value();
}

std::vector<UniverseName> ask_universe_names(HttpClient& http, const Endpoints& ep, const std::vector<uint64_t>& ids,
                                             const std::function<void(uint64_t)>& refused_alone) {
    // 2,500 ids go out as requests of 1,000, 1,000 and 500. The allowance of refusals is shared by
    // them all, so a first batch that uses it up leaves the later ones unasked.
    return ask_split_on_404<UniverseName>(
        ids, IDS_PER_NAMES_REQUEST, NAMES_REFUSALS,
        [&](const std::vector<uint64_t>& batch) { return fetch_universe_names(http, ep, batch); },
        [&](uint64_t id) {
            // Calling an empty std::function throws, and the default argument is one.
            if (refused_alone) refused_alone(id);
        });
}

std::vector<std::pair<Group, uint64_t>> name_groups_at_once(HttpClient& http, const Endpoints& ep,
                                                            const PilotsByGroup& groups,
                                                            const Locked<CorporationMap>& corporations,
                                                            const Locked<AllianceMap>& alliances) {
    std::vector<std::pair<Group, uint64_t>> order;
    std::vector<uint64_t> unnamed;
    for (const auto& [key, pilots] : groups) {
        order.push_back(key);
        // Only unknown groups are asked about, but order takes every group, since the caller gets
        // them all back.
        if (!known(corporations, alliances, key.first, key.second)) unnamed.push_back(key.second);
    }
    // Alliances first: the strip labels most pilots by their alliance.
    std::stable_sort(order.begin(), order.end(), [&groups](const auto& a, const auto& b) {
        // With alliances of 3 and 12 pilots and a corporation of 40, the order is 12, 3, 40. Equal
        // sizes keep the map's order, the lower id first.
        if (a.first != b.first) return a.first == Group::Alliance;
        return groups.at(a).size() > groups.at(b).size();
    });
    // unique drops only neighbours, and the ids come grouped by corporation and alliance, so they
    // are sorted first. With nothing left to ask, no request is sent.
    std::sort(unnamed.begin(), unnamed.end());
    unnamed.erase(std::unique(unnamed.begin(), unnamed.end()), unnamed.end());
    for (const UniverseName& entry : ask_universe_names(http, ep, unnamed)) {
        const bool corporation = entry.category == "corporation";
        if (!corporation && entry.category != "alliance") continue;
        const auto found = groups.find({corporation ? Group::Corporation : Group::Alliance, entry.id});
        // The answer's category picks the group, so an entry may match no key here; it is passed
        // over.
        if (found == groups.end()) continue;
        for (const PilotHandle& pilot : found->second) give_name(pilot, found->first.first, entry.id, entry.name);
    }
    return order;
}

}  // namespace vigilor
