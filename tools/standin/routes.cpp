/*
 * Answers the ESI and zKillboard paths with bodies looked up in a Dataset, most of them JSON text
 * made beforehand. The handlers capture the data set by reference and only read it, so it must
 * outlive the server and stay unchanged while requests run side by side. ESI failures become a
 * status with a JSON error, while zKillboard lookups of an unknown pilot still answer 200.
 * reject_query is not tied to a route: the caller has to run it before routing.
 */
#include "routes.hpp"

#include <set>

#include <nlohmann/json.hpp>

namespace vigilor::standin {
namespace {

using Json = nlohmann::ordered_json;

// The route patterns capture one or more digits, so the text is always a number and stoull can
// fail only on its size, above 18446744073709551615.
std::uint64_t id_at(const httplib::Request& req, std::size_t group) {
    try {
        return std::stoull(req.matches[static_cast<int>(group)].str());
    } catch (const std::exception&) {
        return 0;  // out of range: answered like an unknown id
    }
}

void esi_error(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(Json{{"error", text}}.dump(), json_type);
}

// Answers the body stored under the id, or an ESI error when there is none.
void answer_from(const std::map<std::uint64_t, std::string>& table, std::uint64_t id, httplib::Response& res,
                 int missing_status, const char* missing_text) {
    auto it = table.find(id);
    if (it == table.end()) return esi_error(res, missing_status, missing_text);
    res.set_content(it->second, json_type);
}

// Looks each name up in three tables, so one name may appear as an alliance, a character and a
// corporation at once. Unknown names are left out without an error, and if none is known the
// answer is {}. The body is set only at the end, so a bad entry anywhere refuses the whole
// request.
void resolve_ids(const Dataset& data, std::size_t limit, const httplib::Request& req, httplib::Response& res) {
    Json names;
    try {
        names = Json::parse(req.body);
    } catch (const Json::exception&) {
        return esi_error(res, 400, "Invalid body: expected a JSON array of names");
    }
    if (!names.is_array()) return esi_error(res, 400, "Invalid body: expected a JSON array of names");
    if (names.empty() || (limit != 0 && names.size() > limit)) return esi_error(res, 400, "Invalid search!");
    Json answer = Json::object();
    std::set<std::string> seen;
    // The key joins category and lower-case name, so "Foo" and "foo" give one entry in a category
    // but do not keep the name out of another. The table lookup comes first, so only names that
    // were found are remembered.
    auto add = [&](const char* key, const std::unordered_map<std::string, NamedId>& table, const std::string& lower) {
        auto it = table.find(lower);
        if (it == table.end() || !seen.insert(std::string(key) + lower).second) return;
        // answer[key] starts as null and becomes an array with the first push_back, so a category
        // without matches is absent instead of being an empty list.
        answer[key].push_back(Json{{"id", it->second.id}, {"name", it->second.name}});
    };
    for (const Json& n : names) {
        if (!n.is_string()) return esi_error(res, 400, "Invalid body: names must be strings");
        // Lookups ignore ASCII case; the answer carries the spelling from the data set, not the
        // one that was sent.
        std::string lower = lower_ascii(n.get<std::string>());
        add("alliances", data.alliance_names, lower);
        add("characters", data.characters, lower);
        add("corporations", data.corporation_names, lower);
    }
    res.set_content(answer.dump(), json_type);
}

// ESI answers every character or none: one id that is not a character refuses the request.
void affiliations(const Dataset& data, const httplib::Request& req, httplib::Response& res) {
    Json ids;
    try {
        ids = Json::parse(req.body);
    } catch (const Json::exception&) {
        return esi_error(res, 400, "Invalid body: expected a JSON array of character ids");
    }
    if (!ids.is_array() || ids.empty() || ids.size() > 1000)
        return esi_error(res, 400, "Invalid body: expected 1 to 1000 character ids");
    // The stored values are already JSON text, so they are joined by hand and not parsed again. A
    // repeated id is answered twice here, unlike in names_of_ids.
    std::string answer = "[";
    for (const Json& id : ids) {
        // The parser marks only whole numbers without a minus sign as unsigned, so -1, 1.0 and "1"
        // are all refused.
        if (!id.is_number_unsigned()) return esi_error(res, 400, "Invalid body: ids must be numbers");
        auto it = data.affiliations.find(id.get<std::uint64_t>());
        if (it == data.affiliations.end())
            return esi_error(res, 404, "Ensure all IDs are valid before resolving.");
        // A size above 1 means that something follows the opening bracket, so two entries give
        // [A,B] and the first gets no comma.
        if (answer.size() > 1) answer += ',';
        answer += it->second;
    }
    answer += ']';
    res.set_content(answer, json_type);
}

// ESI names every id or none: one id that does not resolve refuses the request with a 404.
void names_of_ids(const Dataset& data, const httplib::Request& req, httplib::Response& res) {
    Json ids;
    try {
        ids = Json::parse(req.body);
    } catch (const Json::exception&) {
        return esi_error(res, 400, "Invalid body: expected a JSON array of ids");
    }
    if (!ids.is_array() || ids.empty() || ids.size() > 1000)
        return esi_error(res, 400, "Invalid body: expected 1 to 1000 ids");
    // The tables are keyed by name, so finding an id means walking through them; one id can cost
    // up to three full passes. The pointer leads into the data set and is not owned by the caller.
    const auto named = [](const std::unordered_map<std::string, NamedId>& table, std::uint64_t id) -> const NamedId* {
        for (const auto& entry : table)
            if (entry.second.id == id) return &entry.second;
        return nullptr;
    };
    Json answer = Json::array();
    std::set<std::uint64_t> seen;
    for (const Json& id_value : ids) {
        if (!id_value.is_number_unsigned()) return esi_error(res, 400, "Invalid body: ids must be numbers");
        const std::uint64_t id = id_value.get<std::uint64_t>();
        if (!seen.insert(id).second) continue;
        // The order decides when an id stands in several tables: only the first match is reported.
        // Types come first and are a direct lookup; their name has to be parsed out of the stored
        // body.
        if (auto type = data.types.find(id); type != data.types.end()) {
            answer.push_back(Json{{"category", "inventory_type"}, {"id", id},
                                  {"name", Json::parse(type->second).value("name", "")}});
        } else if (const NamedId* c = named(data.characters, id)) {
            answer.push_back(Json{{"category", "character"}, {"id", id}, {"name", c->name}});
        } else if (const NamedId* corp = named(data.corporation_names, id)) {
            answer.push_back(Json{{"category", "corporation"}, {"id", id}, {"name", corp->name}});
        } else if (const NamedId* alliance = named(data.alliance_names, id)) {
            answer.push_back(Json{{"category", "alliance"}, {"id", id}, {"name", alliance->name}});
        } else {
            return esi_error(res, 404, "Ensure all IDs are valid before resolving.");
        }
    }
    res.set_content(answer.dump(), json_type);
}

// An unknown pilot looks just like one without killmails: status 200 and an empty list.
void zkill_list(const std::map<std::uint64_t, std::string>& table, std::uint64_t id, httplib::Response& res) {
    auto it = table.find(id);
    res.set_content(it == table.end() ? std::string("[]") : it->second, json_type);
}

}  // namespace

bool reject_query(const httplib::Request& req, httplib::Response& res) {
    // target still holds the raw request line's query, which path has lost. Even a bare "?" at the
    // end is refused.
    if (req.target.find('?') == std::string::npos) return false;
    res.status = 403;
    res.set_content("403 Forbidden: query strings are not allowed", "text/plain");
    return true;
}

void add_esi_routes(httplib::Server& server, const Dataset& data, std::size_t ids_limit) {
    // The version group does not capture, so matches[1] is the first id with or without a prefix:
    // /v4/alliances/7/ and /alliances/7 both give 7.
    const std::string v = R"((?:/latest|/v\d+)?)";
    server.Post(v + R"(/universe/ids/?)", [&data, ids_limit](const httplib::Request& req, httplib::Response& res) {
        resolve_ids(data, ids_limit, req, res);
    });
    server.Post(v + R"(/characters/affiliation/?)", [&data](const httplib::Request& req, httplib::Response& res) {
        affiliations(data, req, res);
    });
    server.Post(v + R"(/universe/names/?)", [&data](const httplib::Request& req, httplib::Response& res) {
        names_of_ids(data, req, res);
    });
    server.Get(v + R"(/killmails/(\d+)/([0-9A-Za-z]+)/?)", [&data](const httplib::Request& req, httplib::Response& res) {
        // An unknown id and a wrong hash get the same 422. The hash is compared exactly, including
        // case.
        auto it = data.killmails.find(id_at(req, 1));
        if (it == data.killmails.end() || it->second.hash != req.matches[2].str())
            return esi_error(res, 422, "Invalid killmail_id and/or killmail_hash");
        res.set_content(it->second.body, json_type);
    });
    server.Get(v + R"(/corporations/(\d+)/?)", [&data](const httplib::Request& req, httplib::Response& res) {
        answer_from(data.corporations, id_at(req, 1), res, 404, "Corporation not found");
    });
    server.Get(v + R"(/alliances/(\d+)/?)", [&data](const httplib::Request& req, httplib::Response& res) {
        answer_from(data.alliances, id_at(req, 1), res, 404, "Alliance not found");
    });
    server.Get(v + R"(/universe/types/(\d+)/?)", [&data](const httplib::Request& req, httplib::Response& res) {
        answer_from(data.types, id_at(req, 1), res, 404, "Type not found!");
    });
    // Fills in a body only where none was set, so the messages from the handlers above survive and
    // a path without a route still gets JSON.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) esi_error(res, res.status, res.status == 404 ? "Not found" : "Error");
    });
}

void add_zkill_routes(httplib::Server& server, const Dataset& data) {
    // Sends /api/stats/characterID/123/ on to /api/stats/characterID/123/kills/, where the
    // statistics are. A route has to match the whole path, so the two patterns do not compete.
    server.Get(R"(/api/stats/characterID/(\d+)/)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(req.path + "kills/", 302);
    });
    server.Get(R"(/api/stats/characterID/(\d+)/kills/)", [&data](const httplib::Request& req, httplib::Response& res) {
        auto it = data.stats.find(id_at(req, 1));
        // An unknown pilot is reported inside the body with status 200, so a client has to look
        // for the error key.
        res.set_content(it == data.stats.end() ? std::string(R"({"error":"Invalid type or id"})") : it->second, json_type);
    });
    server.Get(R"(/api/losses/characterID/(\d+)/)", [&data](const httplib::Request& req, httplib::Response& res) {
        zkill_list(data.losses, id_at(req, 1), res);
    });
    server.Get(R"(/api/kills/characterID/(\d+)/)", [&data](const httplib::Request& req, httplib::Response& res) {
        zkill_list(data.kills, id_at(req, 1), res);
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(res.status == 404 ? "404 Not Found" : std::to_string(res.status) + " Error", "text/plain");
    });
}

}  // namespace vigilor::standin
