// The service addresses the program is built with, the requests made on them and the
// User-Agent it introduces itself with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lookup/api.hpp"
#include "core/lookup/endpoints.hpp"
#include "support/fake_http.hpp"

namespace vigilor {
namespace {

const std::string AGENT_END = " author: tessaron - vigilor/1.1.1";

// A build pointed at a local stand-in (the end-to-end runs, the package's test) has loopback
// bases; every other build must reach the real services.
bool loopback(const std::string& base) {
    return base.starts_with("http://127.0.0.1:") || base.starts_with("https://127.0.0.1:");
}

bool has_user_agent(const HttpRequest& r) {
    for (const auto& [name, value] : r.headers)
        if (name == "User-Agent") return true;
    return false;
}

// Every request the lookups make, with the base it belongs on.
struct Built {
    const char* what;
    HttpRequest request;
    bool zkillboard;
};
std::vector<Built> every_request(const Endpoints& ep) {
    const std::string hash = testing::mail_hash(118000021);
    return {
        {"names to ids", names_request(ep, {"Alpha One"}), false},
        {"affiliations", affiliation_request(ep, {2113400001}), false},
        {"killmail", killmail_request(ep, 118000021, hash), false},
        {"corporation", ticker_name_request(ep, Group::Corporation, 98600001), false},
        {"alliance", ticker_name_request(ep, Group::Alliance, 99011001), false},
        {"ship type", type_name_request(ep, 587), false},
        {"factions", factions_request(ep), false},
        {"statistics", stats_request(ep, 2113400001), true},
        {"statistics, kills route", direct_stats_request(ep, 2113400001), true},
        {"kills", refs_request(ep, RefList::Kills, 2113400001), true},
        {"losses", refs_request(ep, RefList::Losses, 2113400001), true},
    };
}

TEST(Endpoints, ADefaultBuildTalksToTheRealServices) {
    const Endpoints ep = default_endpoints();
    if (loopback(ep.esi_base) && loopback(ep.zkill_base))
        GTEST_SKIP() << "built against a local stand-in: " << ep.esi_base << " and " << ep.zkill_base;
    EXPECT_EQ(ep.esi_base, "https://esi.evetech.net/latest");
    EXPECT_EQ(ep.zkill_base, "https://zkillboard.com");
    // Whole addresses, as the services publish their routes.
    const std::vector<std::string> urls = {
        "https://esi.evetech.net/latest/universe/ids/",
        "https://esi.evetech.net/latest/characters/affiliation/",
        "https://esi.evetech.net/latest/killmails/118000021/" + testing::mail_hash(118000021) + "/",
        "https://esi.evetech.net/latest/corporations/98600001/",
        "https://esi.evetech.net/latest/alliances/99011001/",
        "https://esi.evetech.net/latest/universe/types/587",
        "https://esi.evetech.net/latest/universe/factions/",
        "https://zkillboard.com/api/stats/characterID/2113400001/",
        "https://zkillboard.com/api/stats/characterID/2113400001/kills/",
        "https://zkillboard.com/api/kills/characterID/2113400001/",
        "https://zkillboard.com/api/losses/characterID/2113400001/",
    };
    const auto built = every_request(ep);
    ASSERT_EQ(built.size(), urls.size());
    for (std::size_t i = 0; i < built.size(); ++i) EXPECT_EQ(built[i].request.url, urls[i]) << built[i].what;
}

// Whatever the bases, they are whole http(s) addresses without a closing slash, each request
// goes to its own service, and only zKillboard is told who asks.
TEST(Endpoints, RequestsGoToTheirOwnServiceAndOnlyZkillboardGetsTheUserAgent) {
    const Endpoints ep = default_endpoints();
    for (const std::string& base : {ep.esi_base, ep.zkill_base}) {
        EXPECT_TRUE(base.starts_with("https://") || base.starts_with("http://")) << base;
        EXPECT_FALSE(base.ends_with("/")) << base;
        EXPECT_EQ(base.find(' '), std::string::npos) << base;
    }
    EXPECT_NE(ep.esi_base, ep.zkill_base);
    for (const auto& b : every_request(ep)) {
        const std::string& base = b.zkillboard ? ep.zkill_base : ep.esi_base;
        EXPECT_TRUE(b.request.url.starts_with(base + "/")) << b.what << ": " << b.request.url;
        EXPECT_EQ(b.request.url.find("//", base.size()), std::string::npos) << b.what << ": " << b.request.url;
        EXPECT_EQ(has_user_agent(b.request), b.zkillboard) << b.what;
        if (b.zkillboard) {
            const std::vector<std::pair<std::string, std::string>> agent = {{"User-Agent", ep.user_agent}};
            EXPECT_EQ(b.request.headers, agent) << b.what;
        }
    }
}

// "<project page> author: tessaron - vigilor/<version>": the page an https address.
TEST(Endpoints, TheUserAgentNamesThePageTheAuthorAndTheVersion) {
    EXPECT_EQ(user_agent_for("https://x.example/vigilor"), "https://x.example/vigilor" + AGENT_END);
    EXPECT_EQ(PROGRAM_VERSION, "1.1.1");
    const std::string agent = default_endpoints().user_agent;
    ASSERT_TRUE(agent.ends_with(AGENT_END)) << agent;
    const std::string page = agent.substr(0, agent.size() - AGENT_END.size());
    EXPECT_TRUE(page.starts_with("https://")) << page;
    EXPECT_GT(page.size(), std::string("https://").size()) << page;
    EXPECT_EQ(page.find(' '), std::string::npos) << page;
    EXPECT_EQ(agent, user_agent_for(page));
}

}  // namespace
}  // namespace vigilor
