// curl without redirects of its own: the 3xx head is the answer, and the scheduler in
// front of it follows the statistics redirect as a request of its own.
#include <gtest/gtest.h>

#include "core/lookup/api.hpp"
#include "platform/curl_http.hpp"
#include "platform/scheduler.hpp"
#include "support/stand_in.hpp"

namespace vigilor {
namespace {

using testing::StandIn;

// The redirect target is relative: "kills/" resolved against /api/stats/characterID/5/ gives
// /api/stats/characterID/5/kills/, the second route. Only that route serves statistics.
void serve_stats_redirect(StandIn& s) {
    s.get("/api/stats/characterID/5/", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("kills/", 302);
        res.set_content("moved", "text/plain");
    });
    s.get("/api/stats/characterID/5/kills/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"shipsDestroyed":3,"info":{"corporationID":98000001}})", "application/json");
    });
}

TEST(CurlHttpNoFollow, ARedirectHeadIsTheAnswer) {
    StandIn stand_in;
    serve_stats_redirect(stand_in);
    ASSERT_TRUE(stand_in.start());
    CurlHttpOptions options;
    options.follow_redirects = false;
    CurlHttpClient http(options);
    auto r = http.send(HttpRequest{"GET", stand_in.base() + "/api/stats/characterID/5/", {}, {}});
    ASSERT_TRUE(r) << r.error().description;
    EXPECT_EQ(r->status, 302);
    EXPECT_EQ(r->body, "moved");
    bool location = false;
    // The value is compared as sent, still relative, because resolving it is left to whoever
    // follows the redirect.
    for (const auto& [name, value] : r->headers) location = location || (name == "Location" && value == "kills/");
    EXPECT_TRUE(location);
    // A single request shows that curl stopped at the 302. Had it gone on to the second route, the
    // status would have been 200 and the count 2.
    EXPECT_EQ(stand_in.request_count(), 1u);
}

TEST(CurlHttpNoFollow, TheSchedulerFollowsTheStatisticsRedirect) {
    StandIn stand_in;
    serve_stats_redirect(stand_in);
    ASSERT_TRUE(stand_in.start());
    CurlHttpOptions options;
    options.follow_redirects = false;
    const Endpoints ep{stand_in.base() + "/esi", stand_in.base(), "agent"};
    ScheduledHttpClient http(std::make_shared<CurlHttpClient>(options), ep);
    auto stats = fetch_stats(http, ep, 5);
    ASSERT_TRUE(stats) << stats.error().description;
    EXPECT_EQ(stats->shipsDestroyed, 3u);
    const auto seen = stand_in.requests();
    // This has to be an ASSERT, since the lines below index the second request.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/api/stats/characterID/5/kills/");
    // The followed request is built anew, so the agent header must be carried over to it.
    EXPECT_EQ(seen[1].header("User-Agent"), "agent");
}

}  // namespace
}  // namespace vigilor
