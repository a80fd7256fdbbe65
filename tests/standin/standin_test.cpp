// The stand-in served in-process over TLS, checked with a client that trusts only its CA.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server.hpp"

namespace {

using nlohmann::json;
using vigilor::standin::Options;
using vigilor::standin::Standin;

constexpr const char* cyno_pilot = "2113400004";
constexpr const char* zkill_unknown_pilot = "2113400010";

// Loads the dataset anew for each server and hands it over by move. The checks are EXPECT because
// gtest's ASSERT macros return without a value and cannot be used in a function that returns one.
std::unique_ptr<Standin> start(Options options) {
    auto data = vigilor::standin::load_dataset_file(VIGILOR_STANDIN_DATA);
    EXPECT_TRUE(data.ok());
    auto s = Standin::start(std::move(options), std::move(data.value()));
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error());
    return std::move(s.value());
}

// Each test has to call serve() before any request helper, since the helpers use standin_ and
// ca_path_. gtest builds a new fixture for every test, so servers and their counters are not
// shared between tests.
class StandinTls : public ::testing::Test {
protected:
    // The server is started first because the CA certificate is obtained from it. The unnamed
    // ofstream is destroyed at the end of its statement, so the file is written and closed before
    // a client reads it.
    void serve(Options options = {}) {
        standin_ = start(std::move(options));
        ca_path_ = (std::filesystem::temp_directory_path() /
                    ("standin-ca-" + std::to_string(::getpid()) + ".pem")).string();
        std::ofstream(ca_path_) << standin_->ca_pem();
    }
    // Runs after a failed ASSERT too, so the certificate file does not stay behind; the path is
    // empty if serve() was never reached.
    void TearDown() override {
        if (!ca_path_.empty()) std::remove(ca_path_.c_str());
    }
    // A fresh client (and connection) per request; only the stand-in's CA is trusted.
    std::unique_ptr<httplib::SSLClient> client(int port, bool follow = false) {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
        c->set_ca_cert_path(ca_path_.c_str());
        c->enable_server_certificate_verification(true);
        c->set_follow_location(follow);
        return c;
    }
    // The temporary client lives until the request has returned, and the Result owns the response,
    // so callers may keep it. Every call therefore costs one connection and one handshake, which
    // the connection counts below depend on.
    httplib::Result esi_get(const std::string& path) { return client(standin_->esi_port())->Get(path.c_str()); }
    httplib::Result zkill_get(const std::string& path, bool follow = false) {
        return client(standin_->zkill_port(), follow)->Get(path.c_str());
    }
    httplib::Result resolve(const json& names) {
        return client(standin_->esi_port())->Post("/universe/ids/", names.dump(), "application/json");
    }

    std::unique_ptr<Standin> standin_;
    std::string ca_path_;
};

TEST_F(StandinTls, StatsRouteRedirectsToKills) {
    serve();
    // Redirects are not followed by default here, which leaves the 302 and its Location visible.
    auto first = zkill_get(std::string("/api/stats/characterID/") + cyno_pilot + "/");
    ASSERT_TRUE(first) << httplib::to_string(first.error());
    EXPECT_EQ(first->status, 302);
    EXPECT_EQ(first->get_header_value("Location"), std::string("/api/stats/characterID/") + cyno_pilot + "/kills/");

    auto followed = zkill_get(std::string("/api/stats/characterID/") + cyno_pilot + "/", true);
    ASSERT_TRUE(followed);
    json stats = json::parse(followed->body);
    EXPECT_EQ(stats.at("shipsLost"), 41);
    EXPECT_EQ(stats.at("info").at("corporationID"), 98600003);

    // An unknown pilot also ends in status 200, so only the body tells it from a real answer.
    auto unknown = zkill_get(std::string("/api/stats/characterID/") + zkill_unknown_pilot + "/", true);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 200);
    EXPECT_EQ(unknown->body, R"({"error":"Invalid type or id"})");
}

TEST_F(StandinTls, NamesResolveWithoutRegardToCaseAndUnknownOnesAreLeftOut) {
    serve();
    struct Case { json names; std::string answer; };
    // Braces around strings make a JSON array, so each case posts a list of names. Matching
    // ignores case, but the answer carries the stored spelling: "sable o'dwyer" comes back as
    // "Sable O'Dwyer", and "Nobody" beside it is dropped without an error.
    const Case cases[] = {
        {json{"Nobody At All"}, "{}"},
        {json{"jonah krell"}, "{}"},  // a pilot ESI does not know
        {json{"sable o'dwyer", "Nobody"}, R"({"characters":[{"id":2113400004,"name":"Sable O'Dwyer"}]})"},
    };
    for (const Case& c : cases) {
        auto res = resolve(c.names);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, c.answer) << c.names.dump();
    }
    // The 501 entries are all the same name and are still refused, so the size of the list counts,
    // not the number of distinct names.
    for (const json& refused : {json(std::vector<std::string>(501, "Vex")), json::array()}) {
        auto res = resolve(refused);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << refused.size();
    }
}

// One id that is not a character refuses the whole batch, as ESI does.
TEST_F(StandinTls, AffiliationAnswersEveryCharacterOrNone) {
    serve();
    const auto affiliate = [&](const json& ids) {
        return client(standin_->esi_port())->Post("/characters/affiliation/", ids.dump(), "application/json");
    };
    auto both = affiliate(json{2113400004, 2113400005});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->status, 200);
    // Comparing parsed JSON ignores the order of keys but not the order of the array, so the
    // answers must follow the order of the ids sent. A character without an alliance or a faction
    // has that key left out, not set to null.
    EXPECT_EQ(json::parse(both->body),
              json::parse(R"([{"character_id":2113400004,"corporation_id":98600003,"alliance_id":99011001},)"
                          R"({"character_id":2113400005,"corporation_id":98600006,"faction_id":500002}])"));
    // The first list mixes a valid character with a corporation id, the second is empty, and the
    // third is too long. Only the 4xx range and an error text are required, not an exact status.
    for (const json& refused : {json{2113400004, 98600003}, json::array(), json(std::vector<int>(1001, 1))}) {
        auto res = affiliate(refused);
        ASSERT_TRUE(res);
        EXPECT_GE(res->status, 400) << refused.size();
        EXPECT_LT(res->status, 500) << refused.size();
        EXPECT_NE(res->body.find("error"), std::string::npos);
    }
}

// Every faction in one GET, with ESI's keys; the militias' names as the game spells them.
TEST_F(StandinTls, FactionsListEveryFactionWithItsName) {
    serve();
    auto res = esi_get("/universe/factions/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const json list = json::parse(res->body);
    ASSERT_TRUE(list.is_array());
    // Keyed by id so that the checks do not depend on the order of the list; at() throws for a
    // missing faction, which gtest reports as a failure.
    std::map<std::uint64_t, std::string> names;
    for (const json& f : list) {
        for (const char* key : {"faction_id", "name", "description", "is_unique", "size_factor", "station_count",
                                "station_system_count"})
            EXPECT_TRUE(f.contains(key)) << key;
        names[f.at("faction_id").get<std::uint64_t>()] = f.at("name").get<std::string>();
    }
    EXPECT_EQ(names.at(500001), "Caldari State");
    EXPECT_EQ(names.at(500002), "Minmatar Republic");
    EXPECT_EQ(names.at(500003), "Amarr Empire");
    EXPECT_EQ(names.at(500004), "Gallente Federation");
    EXPECT_EQ(names.at(500010), "Angel Cartel");
    EXPECT_EQ(names.at(500011), "Guristas Pirates");
    auto posted = client(standin_->esi_port())->Post("/universe/factions/", "[]", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 404);  // a GET route only
}

TEST_F(StandinTls, NamesOfGroupsAnswerEveryIdOrNone) {
    serve();
    const auto name = [&](const json& ids) {
        return client(standin_->esi_port())->Post("/universe/names/", ids.dump(), "application/json");
    };
    // An alliance, a corporation and a character go in one request, and each entry states its
    // category, in the order the ids were sent.
    auto groups = name(json{99011001, 98600003, 2113400004});
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->status, 200);
    EXPECT_EQ(json::parse(groups->body),
              json::parse(R"([{"category":"alliance","id":99011001,"name":"Obsidian Veil Coalition"},)"
                          R"({"category":"corporation","id":98600003,"name":"Kestrel Dynamics"},)"
                          R"({"category":"character","id":2113400004,"name":"Sable O'Dwyer"}])"));
    // Id 1 is unknown and takes the valid alliance down with it as a 404, while an empty or
    // oversized list is a 400. The 1001 entries repeat a valid id, so that refusal comes from the
    // length alone.
    const std::pair<json, int> refused[] = {
        {json{99011001, 1}, 404}, {json::array(), 400}, {json(std::vector<int>(1001, 99011001)), 400}};
    for (const auto& [ids, status] : refused) {
        auto res = name(ids);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, status) << ids.size();
        EXPECT_NE(res->body.find("error"), std::string::npos);
    }
}

TEST_F(StandinTls, LossesLeadToKillmailsAndUnknownTypesAnswer404) {
    serve();
    auto losses = zkill_get(std::string("/api/losses/characterID/") + cyno_pilot + "/");
    ASSERT_TRUE(losses);
    // The first loss in the list supplies both parts of the killmail path, its id and its hash, so
    // this follows the same two steps a real client takes from zKillboard to ESI.
    json newest = json::parse(losses->body).at(0);
    auto mail = esi_get("/killmails/" + std::to_string(newest.at("killmail_id").get<std::uint64_t>()) + "/" +
                        newest.at("zkb").at("hash").get<std::string>() + "/");
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->status, 200);
    EXPECT_NE(mail->body.find(R"("item_type_id":28646)"), std::string::npos);

    auto type = esi_get("/universe/types/99001234");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->status, 404);
    EXPECT_EQ(type->body, R"({"error":"Type not found!"})");
}

TEST_F(StandinTls, GzipWhenTheClientAsksAndEveryConnectionIsAHandshake) {
    serve();
    auto c = client(standin_->zkill_port());
    auto res = c->Get(std::string("/api/kills/characterID/2113400001/").c_str(), {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
    // The client has already unpacked the body by the time it is parsed here, although the header
    // still names the encoding.
    EXPECT_EQ(json::parse(res->body).size(), 12u);
    ASSERT_TRUE(esi_get("/corporations/98600005/"));
    // Two clients made one request each, one to either port, so the counters cover both servers
    // together: two connections, two handshakes and one compressed reply.
    EXPECT_EQ(standin_->counters().connections.load(), 2u);
    EXPECT_EQ(standin_->counters().tls_handshakes.load(), 2u);
    EXPECT_EQ(standin_->counters().gzip.load(), 1u);
}

TEST_F(StandinTls, RateLimitAnswers429WithRetryAfter) {
    Options o;
    o.rules = true;
    o.zkill_rate = 1;
    serve(o);
    auto c = client(standin_->zkill_port());  // one kept-alive connection, requests back to back
    int status = 0;
    std::uint64_t retry_after = 0;
    // Stops at the first 429 instead of expecting it on a fixed request, since tokens may come
    // back between requests. One client is reused because a new handshake each time would slow the
    // requests down and give the limit time to recover. retry_after is overwritten on each pass,
    // so it ends up with the value from the last reply.
    for (int i = 0; i < 5 && status != 429; ++i) {
        auto res = c->Get("/api/kills/characterID/2113400001/");
        ASSERT_TRUE(res);
        status = res->status;
        retry_after = res->get_header_value<std::uint64_t>("Retry-After");
    }
    EXPECT_EQ(status, 429);
    EXPECT_GE(retry_after, 1u);
    EXPECT_GE(standin_->counters().status_429.load(), 1u);
}

TEST_F(StandinTls, SpentErrorBudgetAnswers420OnEveryEsiRoute) {
    Options o;
    o.rules = true;
    o.esi_error_budget = 3;
    serve(o);
    // Each 404 spends one of the three errors and already reports the lowered count, so the header
    // reads 2, 1 and then 0. The reply that uses up the budget is still a 404; the block starts
    // with the next request.
    for (int remain = 2; remain >= 0; --remain) {
        auto res = esi_get("/universe/types/99001234");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        EXPECT_EQ(res->get_header_value("X-ESI-Error-Limit-Remain"), std::to_string(remain));
        EXPECT_LE(res->get_header_value<std::uint64_t>("X-ESI-Error-Limit-Reset"), 60u);
    }
    // This asks for a different type from the one that spent the budget, showing that the block
    // covers the requests that follow and not just the failing path.
    auto blocked = esi_get("/universe/types/587");
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->status, 420);
    EXPECT_EQ(blocked->get_header_value("X-ESI-Error-Limit-Remain"), "0");
    auto zkill = zkill_get("/api/kills/characterID/2113400001/");  // zKillboard keeps answering
    ASSERT_TRUE(zkill);
    EXPECT_EQ(zkill->status, 200);
    EXPECT_EQ(standin_->counters().status_420.load(), 1u);
    EXPECT_EQ(standin_->counters().budget_420.load(), 1u);  // the client's own errors spent it
}

}  // namespace
