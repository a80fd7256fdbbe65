// Reading a redirect's Location against the address it answered.
#include <gtest/gtest.h>

#include "platform/scheduler_redirect.hpp"

using namespace vigilor;

TEST(RedirectLocation, ResolvesEveryKindOfReference) {
    // The base ends in a slash and carries both a query and a fragment, so the table shows what
    // survives: only the empty reference keeps ?x=1, and no result keeps #top.
    const std::string base = "https://zkillboard.com/api/stats/characterID/5/?x=1#top";
    struct Case {
        const char* location;
        const char* expected;
    };
    // For "../../..", the base directory /api/stats/characterID/5/ loses 5, then characterID, then
    // stats, leaving /api/ with its closing slash. In "/../../a/./b/../c" the leading steps up
    // have nothing to remove at the root, and b is undone by the ".." after it, which gives /a/c.
    const Case cases[] = {
        {"kills/", "https://zkillboard.com/api/stats/characterID/5/kills/"},
        {"/api/stats/characterID/5/kills/", "https://zkillboard.com/api/stats/characterID/5/kills/"},
        {"../6/", "https://zkillboard.com/api/stats/characterID/6/"},
        {"./", "https://zkillboard.com/api/stats/characterID/5/"},
        {"../../..", "https://zkillboard.com/api/"},
        {"/../../a/./b/../c", "https://zkillboard.com/a/c"},
        {"?y=2", "https://zkillboard.com/api/stats/characterID/5/?y=2"},
        {"", "https://zkillboard.com/api/stats/characterID/5/?x=1"},
        {"//esi.evetech.net/latest/x/", "https://esi.evetech.net/latest/x/"},
        {"HTTPS://ZKillboard.com/blocked/#why", "https://zkillboard.com/blocked/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
    };
    for (const auto& c : cases) {
        const auto resolved = resolve_location(base, c.location);
        ASSERT_TRUE(resolved.has_value()) << c.location;
        EXPECT_EQ(*resolved, c.expected) << c.location;
    }
    // No value comes back when the base itself cannot be read, even if the reference is an
    // absolute path, nor when the resolved address would have an empty host.
    EXPECT_FALSE(resolve_location("not an address", "/x/").has_value());
    EXPECT_FALSE(resolve_location(base, "https:///nohost").has_value());
}

TEST(RedirectLocation, SameOriginMeansSchemeHostAndPort) {
    EXPECT_TRUE(same_origin("https://zkillboard.com/a/", "https://ZKILLBOARD.com/b/?q"));
    EXPECT_TRUE(same_origin("http://127.0.0.1:8080/a/", "http://127.0.0.1:8080"));
    EXPECT_FALSE(same_origin("https://zkillboard.com/a/", "http://zkillboard.com/a/"));
    EXPECT_FALSE(same_origin("https://zkillboard.com/a/", "https://zkillboard.com:444/a/"));
    EXPECT_FALSE(same_origin("https://zkillboard.com/a/", "https://evil.example/a/"));
    // A bare path names no scheme or host, so it matches no origin; a Location has to be resolved
    // before it is compared.
    EXPECT_FALSE(same_origin("https://zkillboard.com/a/", "/relative/"));
}
