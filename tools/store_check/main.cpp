// vigilor-store-check DIR: reads the six data files of DIR with the program's own readers
// (as start-up reads them, but without moving anything aside) and prints what it read as one
// JSON object:
//   files        file name -> "read", "missing" or "unreadable"
//   kept_aside   files the program moved aside as unreadable ("<name>.unreadable-<time>")
//   temporaries  temporary files of the atomic writer (".<name>.tmp-<pid>-<n>")
//   settings, standings   the settings and standings as the program would write them again
//   pilots       name -> the identity, sync state, statistics and personal standing of the pilot
//   corporations, alliances, ships   the ids the caches hold
// Exits 1 when a file exists but cannot be read, 2 on a usage error.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/store/atomic_file.hpp"
#include "core/store/configuration_file.hpp"
#include "core/store/store_files.hpp"

using namespace vigilor;
using Json = nlohmann::json;

namespace {

template <class T>
Json optional_value(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The pilot's own (personal) standing entry as standings.json spells it, or null.
Json personal_entry(const Pilot& p) {
    if (!p.standing) return nullptr;
    for (const StandingEntry& e : *p.standing)
        if (e.kind == StandingKind::Personal)
            return {std::string(level_info(e.level).stored_name), std::string(stored_name(e.visibility))};
    return nullptr;
}

Json pilot_json(const Pilot& p) {
    return {{"eve_id", p.eve_id},
            {"corp_id", p.corp_id},
            {"corp_name", optional_value(p.corp_name)},
            {"alliance_id", p.alliance_id},
            {"alliance_name", optional_value(p.alliance_name)},
            {"syncd", p.syncd},
            {"kills", optional_value(p.kills)},
            {"losses", optional_value(p.losses)},
            {"personal", personal_entry(p)}};
}

template <class Map>
Json ids(const Map& map) {
    Json list = Json::array();
    for (const auto& entry : map) list.push_back(entry.first);
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vigilor-store-check DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    Json out = {{"files", Json::object()}, {"kept_aside", Json::array()}, {"temporaries", Json::array()}};
    bool unreadable = false;

    // Each file through `parse`; on success `take` records what was read.
    auto read = [&](std::string_view name, auto parse, auto take) {
        const FileText file = read_whole_file(dir / name);
        const char* state = "missing";
        if (file.kind == FileText::Kind::Read) {
            if (auto value = parse(file.text())) {
                take(*value);
                state = "read";
            } else {
                state = "unreadable";
            }
        } else if (file.kind == FileText::Kind::Unreadable) {
            state = "unreadable";
        }
        unreadable = unreadable || std::string_view(state) == "unreadable";
        out["files"][std::string(name)] = state;
    };
    using std::string_view;
    read(CONFIG_FILE, [](string_view t) { return parse_configuration(t); },
         [&](const Configuration& c) { out["settings"] = Json::parse(configuration_text(c)); });
    read(PILOTS_FILE, [](string_view t) { return parse_pilots(t); },
         [&](const std::vector<Pilot>& pilots) {
             Json map = Json::object();
             for (const Pilot& p : pilots) map[p.name] = pilot_json(p);  // a later one replaces, as at start
             out["pilots"] = std::move(map);
         });
    read(STANDINGS_FILE, [](string_view t) { return parse_standings(t); },
         [&](const Standings& s) { out["standings"] = Json::parse(standings_text(s)); });
    read(CORPORATIONS_FILE, [](string_view t) { return parse_ticker_map(t); },
         [&](const CorporationMap& m) { out["corporations"] = ids(m); });
    read(ALLIANCES_FILE, [](string_view t) { return parse_ticker_map(t); },
         [&](const CorporationMap& m) { out["alliances"] = ids(m); });
    read(SHIPS_FILE, [](string_view t) { return parse_ship_map(t); },
         [&](const ShipMap& m) { out["ships"] = ids(m); });

    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".unreadable-") != std::string::npos) out["kept_aside"].push_back(name);
        if (name.starts_with('.') && name.find(".tmp-") != std::string::npos) out["temporaries"].push_back(name);
    }
    std::cout << out.dump() << '\n';
    return unreadable ? 1 : 0;
}
