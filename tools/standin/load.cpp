// Reads a data set from a JSON description of corporations, alliances and pilots.
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "dataset.hpp"

namespace vigilor::standin {
namespace {

using nlohmann::json;

// Only name, id and corporation are required: at() throws a json exception when one is absent, and
// load_dataset_file turns that into an error. Each other field falls back to the default given
// here, but a key that is present with a value of the wrong type still throws.
PilotPlan pilot_from(const json& j) {
    PilotPlan p;
    p.name = j.at("name").get<std::string>();
    p.id = j.at("id").get<std::uint64_t>();
    p.corporation = j.at("corporation").get<std::uint64_t>();
    p.alliance = j.value("alliance", std::uint64_t{0});
    p.alliance_zero = j.value("alliance_zero", false);
    p.esi_knows = j.value("esi_knows", true);
    p.zkill_knows = j.value("zkill_knows", true);
    p.counters = j.value("counters", true);
    p.kills = j.value("kills", std::uint64_t{0});
    p.losses = j.value("losses", std::uint64_t{0});
    // -1 lies outside the 0 to 100 that generate_dataset deals out, so a description without this
    // key stays distinct from one that says 0.
    p.danger = j.value("danger", -1);
    p.gang = j.value("gang", -1);
    p.avg_gang = j.value("avg_gang", 1.0);
    p.sec_status = j.value("sec_status", 0.0);
    p.flown = j.value("flown", std::vector<std::uint64_t>{});
    p.lost = j.value("lost", std::vector<std::uint64_t>{});
    p.kill_refs = j.value("kill_refs", 5);
    p.loss_refs = j.value("loss_refs", 5);
    p.cyno = j.value("cyno", false);
    p.npc_attackers = j.value("npc_attackers", false);
    p.bare_losses = j.value("bare_losses", false);
    p.cyno_losses = j.value("cyno_losses", std::uint64_t{0});
    p.fc_score = j.value("fc_score", std::uint64_t{0});
    p.bait_count = j.value("bait_count", std::uint64_t{0});
    p.ganker_count = j.value("ganker_count", std::uint64_t{0});
    p.awox_count = j.value("awox_count", std::uint64_t{0});
    p.malformed_labels = j.value("malformed_labels", false);
    p.faction = j.value("faction", std::uint64_t{0});
    p.stats_faction = j.value("stats_faction", std::int64_t{-1});
    return p;
}

}  // namespace

// Only json exceptions become an error text here; anything else that is thrown passes on to the
// caller.
Result<Dataset, std::string> load_dataset_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Err{"cannot open " + path};
    // The whole file is read into memory before parsing; an empty file is then a parse error, not
    // an empty data set.
    std::stringstream text;
    text << in.rdbuf();
    try {
        json doc = json::parse(text.str());
        DatasetBuilder b;
        add_type_catalogue(b);
        // Types, alliances and corporations may each be left out and then count as empty lists,
        // while "pilots" is read with at() and must be there, if only as an empty list.
        for (const json& t : doc.value("types", json::array()))
            b.add_type(t.at("id").get<std::uint64_t>(), t.at("name").get<std::string>(), t.at("group").get<std::uint64_t>());
        for (const json& a : doc.value("alliances", json::array()))
            b.add_alliance(a.at("id").get<std::uint64_t>(), a.at("name").get<std::string>(), a.at("ticker").get<std::string>());
        for (const json& c : doc.value("corporations", json::array()))
            b.add_corporation(c.at("id").get<std::uint64_t>(), c.at("name").get<std::string>(),
                              c.at("ticker").get<std::string>(), c.value("alliance", std::uint64_t{0}),
                              c.value("members", std::uint64_t{10}));
        for (const json& p : doc.at("pilots")) b.add_pilot(pilot_from(p));
        return b.finish();
    } catch (const json::exception& e) {
        return Err{path + ": " + e.what()};
    }
}

// Nothing is random: the same n gives the same data set each time, so runs can be compared. With n
// = 0 there is still one corporation and one alliance, but no pilot.
Dataset generate_dataset(std::size_t n) {
    static const std::uint64_t hulls[] = {587, 621, 24702, 11176, 17738, 12005, 22456, 29984, 16227, 626};
    DatasetBuilder b;
    add_type_catalogue(b);
    // About ten pilots a corporation and forty alliances in a Local of 1,500; every seventh
    // corporation is in no alliance.
    std::size_t corps = n / 10 + 1;
    // For n = 1500 this gives 1500 / 37 + 1 = 41 alliances beside 151 corporations. The + 1 also
    // keeps both divisors below from being 0.
    std::size_t alliances = n / 37 + 1;
    const auto alliance_of = [&](std::size_t corp) -> std::uint64_t {
        // With 41 alliances, corporation 6 gets 0 because 6 % 7 is 6, and corporation 45 gets
        // 99100001 + 4. The result always lies among the ids added in the next loop.
        return corp % 7 == 6 ? 0 : 99100001 + corp % alliances;
    };
    char buf[64];
    for (std::size_t a = 0; a < alliances; ++a) {
        std::snprintf(buf, sizeof buf, "Generated Alliance %03zu", a + 1);
        std::string ticker = "GA";  // appended: GCC 12 warns falsely on "literal" + std::string
        ticker += std::to_string(a + 1);
        b.add_alliance(99100001 + a, buf, ticker);
    }
    for (std::size_t c = 0; c < corps; ++c) {
        std::snprintf(buf, sizeof buf, "Generated Corporation %04zu", c + 1);
        std::string ticker = "G";
        ticker += std::to_string(c + 1);
        b.add_corporation(98500001 + c, buf, ticker, alliance_of(c), 10);
    }
    for (std::size_t i = 0; i < n; ++i) {
        PilotPlan p;
        std::snprintf(buf, sizeof buf, "Pilot %05zu", i + 1);
        p.name = buf;
        p.id = 2120000001 + i;
        // Pilots are dealt out in turn: with 151 corporations, pilots 0, 151 and 302 all land in
        // the first one. The alliance comes from the same index, so pilot and corporation agree.
        p.corporation = 98500001 + i % corps;
        p.alliance = alliance_of(i % corps);
        p.kills = 10 + (i * 7) % 400;
        p.losses = 3 + (i * 3) % 50;
        // 37 shares no factor with 101, so 101 pilots in a row cover each value from 0 to 100
        // once; i = 3 gives 111 % 101 = 10.
        p.danger = static_cast<int>((i * 37) % 101);
        p.gang = static_cast<int>((i * 53) % 101);
        p.avg_gang = 1.0 + static_cast<double>(i % 12) / 2.0;
        p.sec_status = -3.0 + static_cast<double>(i % 80) / 10.0;
        // Steps of three through ten hulls never repeat within one pilot: i = 8 takes entries 8, 1
        // and 4. The next line reads flown[0], so this loop must come first.
        for (std::size_t k = 0; k < 3; ++k) p.flown.push_back(hulls[(i + k * 3) % std::size(hulls)]);
        p.lost = {p.flown[0], 670};
        p.cyno = i % 17 == 0;
        b.add_pilot(p);
    }
    return b.finish();
}

}  // namespace vigilor::standin
